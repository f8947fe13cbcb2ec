/// USB Power Delivery messages, as far as a sink needs them.
#pragma once

#include <cstdint>

#include "targets/k21/chip/register.h"

namespace pd {

enum class Control : uint8_t {
    GoodCrc = 1,
    Accept = 3,
    Reject = 4,
    PsRdy = 6,
    GetSinkCap = 8,
    NotSupported = 16,
};

enum class Data : uint8_t {
    SourceCapabilities = 1,
    Request = 2,
    SinkCapabilities = 4,
};

inline constexpr uint8_t kRevision30 = 2;
inline constexpr size_t kMaxObjects = 7;

struct [[gnu::packed]] Header {
    uint16_t type : 5;  ///< A `Control` without objects, a `Data` with them.
    uint16_t from_dfp : 1;
    uint16_t revision : 2;
    uint16_t from_source : 1;
    uint16_t id : 3;
    uint16_t object_count : 3;
    uint16_t extended : 1;

    /// Whether it is from the only kind of partner that this device talks to.
    bool is_from_partner() const { return from_source && from_dfp; }
};
static_assert(sizeof(Header) == 2);

struct [[gnu::packed]] Message {
    Header header;
    uint32_t objects[kMaxObjects];

    size_t size() const { return sizeof header + header.object_count * sizeof objects[0]; }
};
static_assert(sizeof(Message) == 30);

/// A field of a data object that counts in steps of `unit` millivolts or milliamperes.
struct Quantity {
    Field field;
    uint32_t unit;

    constexpr uint32_t operator()(uint32_t value) const { return field(value / unit); }
    constexpr uint32_t of(uint32_t object) const { return field.of(object) * unit; }
};

// The offers of a source, and the needs of a sink.
inline constexpr Field kSupplyType{30, 2};
inline constexpr uint32_t kSupplyFixed = 0;
inline constexpr uint32_t kSupplyAugmented = 3;
inline constexpr Field kAugmentedType{28, 2};
inline constexpr uint32_t kAugmentedPps = 0;

inline constexpr Quantity kFixedCurrent{{0, 10}, 10};
inline constexpr Quantity kFixedVoltage{{10, 10}, 50};
inline constexpr uint32_t kFixedUsbCapable = bit(26);

inline constexpr Quantity kPpsCurrent{{0, 7}, 50};
inline constexpr Quantity kPpsVoltageMin{{8, 8}, 100};
inline constexpr Quantity kPpsVoltageMax{{17, 8}, 100};

// A request for one of the offers.
inline constexpr Field kRequestPosition{28, 4};
inline constexpr uint32_t kRequestUsbCapable = bit(25);
inline constexpr uint32_t kRequestNoUsbSuspend = bit(24);
inline constexpr Quantity kRequestMaxCurrent{{0, 10}, 10};
inline constexpr Quantity kRequestCurrent{{10, 10}, 10};
inline constexpr Quantity kRequestPpsCurrent{{0, 7}, 50};
inline constexpr Quantity kRequestPpsVoltage{{9, 12}, 20};

}  // namespace pd
