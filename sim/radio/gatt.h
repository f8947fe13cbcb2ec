/// The co-processor's GATT table, and the packs that keep the firmware's copy of it in step.
#pragma once

#include "sim/radio/channel.h"

namespace sim {

struct GattAttribute {
    enum class Access : uint8_t { Read, Notify, Write, ReadWrite };

    const char* name;
    uint16_t service;
    uint16_t index;
    Access access;
    size_t max_size;

    std::string value = {};
    uint32_t sequence = 0;
    std::deque<std::string> writes = {};  ///< The phone's. The first awaits its acknowledgement.

    bool is_writable() const { return access == Access::Write || access == Access::ReadWrite; }
};

/// With no values yet.
std::vector<GattAttribute> make_gatt_table();

/// One element of a pack: a new value, or the acknowledgement of one.
struct GattElement {
    uint16_t index;
    uint32_t sequence;
    std::optional<std::string> value;
};

/// Stops the simulator if the pack is malformed.
std::vector<GattElement> parse_gatt_pack(RecordView pack);
Record make_gatt_pack(const std::vector<GattElement>& elements);

}  // namespace sim
