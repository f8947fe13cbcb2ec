/*
 * Lists the GATT attributes and converts between element lists and packs. A pack is a 32-bit
 * count, then for each element a 9-byte header and its value bytes. parse_gatt_pack() undoes what
 * make_gatt_pack() does, so both must change together.
 */
#include "sim/radio/gatt.h"

#include <algorithm>

#include "sim/fail.h"

namespace sim {
namespace {

constexpr uint8_t kValue = 1;
constexpr uint8_t kAcknowledgement = 2;

// Packed, since sequence would otherwise be aligned and the header grow beyond 9 bytes.
struct [[gnu::packed]] ElementHeader {
    uint16_t index;
    uint16_t size;
    uint8_t kind;
    uint32_t sequence;
};
static_assert(sizeof(ElementHeader) == 9);

// Cuts size bytes off the front of pack, which shrinks in the caller too. The result is a view of
// the same bytes, not a copy.
RecordView take(RecordView& pack, size_t size) {
    if (size > pack.size()) fail("Bluetooth", "a pack ends too early");
    const RecordView front = pack.first(size);
    pack = pack.subspan(size);
    return front;
}

}  // namespace

std::vector<GattAttribute> make_gatt_table() {
    using enum GattAttribute::Access;
    return {
        {"device_name", 0, 0, Read, 21},       {"appearance", 0, 1, Read, 2},
        {"service_changed", 1, 0, Notify, 4},  {"serial_number", 2, 0, Read, 64},
        {"hardware_revision", 2, 1, Read, 64}, {"software_revision", 2, 2, Read, 64},
        {"battery_level", 3, 0, Notify, 1},    {"battery_status", 3, 1, Notify, 3},
        {"uart_rx", 4, 0, Write, 237},         {"uart_tx", 4, 1, Notify, 237},
        {"uart_cnt", 4, 2, ReadWrite, 4},      {"hm10_rx", 5, 0, Write, 237},
        {"hm10_tx", 5, 1, Notify, 237},
    };
}

std::vector<GattElement> parse_gatt_pack(RecordView pack) {
    std::vector<GattElement> elements;
    // A count above the elements present ends in take()'s failure, one below them in the check for
    // bytes left over.
    for (auto left = *record_as<uint32_t>(take(pack, sizeof(uint32_t))); left > 0; --left) {
        const auto header = *record_as<ElementHeader>(take(pack, sizeof(ElementHeader)));
        const RecordView value = take(pack, header.size);
        elements.push_back({header.index, header.sequence, {}});
        if (header.kind == kValue) {
            // An empty value still fills the optional, which sets it apart from an
            // acknowledgement.
            elements.back().value.emplace(value.begin(), value.end());
        } else if (header.kind != kAcknowledgement || !value.empty()) {
            fail("Bluetooth", "an element is neither a value nor an acknowledgement");
        }
    }
    if (!pack.empty()) fail("Bluetooth", "bytes behind a pack's last element");
    return elements;
}

Record make_gatt_pack(const std::vector<GattElement>& elements) {
    Record pack;
    const auto put = [&](const auto& bytes) { std::ranges::copy(bytes, std::back_inserter(pack)); };
    put(record_of(uint32_t(elements.size())));
    for (const GattElement& element : elements) {
        const std::string value = element.value.value_or("");
        // A value "abc" takes 9 + 3 bytes, an acknowledgement just the 9.
        put(record_of(ElementHeader{element.index, uint16_t(value.size()),
                                    element.value ? kValue : kAcknowledgement, element.sequence}));
        put(value);
    }
    return pack;
}

}  // namespace sim
