/// The records of the link's Bluetooth channel.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "applications/services/intercom/intercom.h"

enum BleIntercomFrameSource : uint8_t {
    BleIntercomFrameSourceUnknown,
    BleIntercomFrameSourceSystem,
    BleIntercomFrameSourceService,
};

enum BleIntercomFrameType : uint8_t {
    BleIntercomFrameTypeUnknown,
    BleIntercomFrameTypeRequest,
    BleIntercomFrameTypeResponse,
};

enum BleSystemCommand : uint8_t {
    BleCommandUnknown,
    BleCommandInit,
    BleCommandDeinit,
    BleCommandEnable,
    BleCommandDisable,
    BleCommandGetStatus,
    BleCommandSetStatus,
    BleCommandForgetPairing,
    BleCommandCount,
};

/// Only Init and Update cross the link.
enum BleServiceCommandEnum : uint8_t {
    BleServiceCommandUnknown,
    BleServiceCommandInit,
    BleServiceCommandDeinit,
    BleServiceCommandRun,
    BleServiceCommandUpdate,
};

struct [[gnu::packed]] BleIntercomFrameHeader {
    uint8_t result;
    uint8_t command;  ///< A `BleSystemCommand` or a `BleServiceCommandEnum`, by the source.
    uint16_t service_index;
    uint32_t num;
    BleIntercomFrameSource source;
    BleIntercomFrameType frame_type;
    uint32_t data_size;
};
static_assert(sizeof(BleIntercomFrameHeader) == 14);

/// A service frame's data is a 32-bit count, then so many of these, each followed by its value.
struct [[gnu::packed]] BleCharacteristicData {
    uint16_t index;
    uint16_t data_size;
    BleIntercomFrameType frame_type;  ///< A new value, or the acknowledgement of one.
    uint32_t seq_num;
};
static_assert(sizeof(BleCharacteristicData) == 9);

namespace ble {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline ByteView bytes_at(const void* data, size_t size) {
    return {static_cast<const uint8_t*>(data), size};
}

template <typename Packed>
ByteView bytes_of(const Packed& packed) {
    static_assert(std::is_trivially_copyable_v<Packed>);
    return bytes_at(&packed, sizeof packed);
}

inline void append(Bytes& bytes, ByteView more) {
    const size_t end = bytes.size();
    bytes.resize(end + more.size());
    std::ranges::copy(more, bytes.begin() + end);
}

/// Takes a structure off the front of `bytes`; nothing if they are too few.
template <typename Packed>
std::optional<Packed> take(ByteView& bytes) {
    if (bytes.size() < sizeof(Packed)) return {};
    Packed packed;
    std::memcpy(&packed, bytes.data(), sizeof packed);
    bytes = bytes.subspan(sizeof packed);
    return packed;
}

struct Frame {
    BleIntercomFrameHeader header;
    Bytes data;
};

/// Nothing if the record's size, source or type is impossible.
std::optional<Frame> parse_frame(ByteView record);

/// Fills in the header's `data_size`. True when the link took all of it within a second.
bool send_frame(IntercomChannel* channel, BleIntercomFrameHeader header, ByteView data);

}  // namespace ble
