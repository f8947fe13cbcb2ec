// A reader of the protocol buffer wire format of its own, so that the encoder is checked by code
// that does not share its mistakes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace wire {

struct Field {
    uint32_t number;
    uint64_t value;     ///< Of a varint or a fixed field.
    std::string bytes;  ///< Of a length-delimited one.
};

inline uint64_t varint(std::span<const uint8_t>& data) {
    uint64_t value = 0;
    for (int shift = 0; !data.empty(); shift += 7) {
        const uint8_t byte = data[0];
        data = data.subspan(1);
        value |= uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80)) return value;
    }
    ADD_FAILURE() << "a varint runs past the end";
    return value;
}

/// The top-level fields, in order.
inline std::vector<Field> fields(std::span<const uint8_t> data) {
    std::vector<Field> found;
    while (!data.empty()) {
        const uint64_t key = varint(data);
        Field field{static_cast<uint32_t>(key >> 3), 0, {}};
        switch (key & 7) {
        case 0: field.value = varint(data); break;
        case 1:
            for (int i = 0; i < 8; ++i) field.value |= uint64_t{data[i]} << (8 * i);
            data = data.subspan(8);
            break;
        case 2: {
            const uint64_t size = varint(data);
            field.bytes.assign(reinterpret_cast<const char*>(data.data()), size);
            data = data.subspan(size);
            break;
        }
        default: ADD_FAILURE() << "wire type " << (key & 7); return found;
        }
        found.push_back(field);
    }
    return found;
}

inline std::vector<Field> fields(const std::string& bytes) {
    return fields({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

/// The kinds of a `State`'s updates, in order.
inline std::vector<uint32_t> kinds(std::span<const uint8_t> state) {
    std::vector<uint32_t> found;
    for (const Field& field : fields(state)) {
        if (field.number == 2) found.push_back(fields(field.bytes).at(0).number);
    }
    return found;
}

/// The updates themselves, each as the bytes of its one member.
inline std::vector<std::string> updates(std::span<const uint8_t> state) {
    std::vector<std::string> found;
    for (const Field& field : fields(state)) {
        if (field.number == 2) found.push_back(fields(field.bytes).at(0).bytes);
    }
    return found;
}

}  // namespace wire
