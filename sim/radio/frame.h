/// The link's frame, as the co-processor's side reads and writes it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

using Record = std::vector<uint8_t>;
using RecordView = std::span<const uint8_t>;

struct LinkFrame {
    static constexpr size_t kSize = 1024;
    static constexpr size_t kMaxPayload = 1019;

    LinkFrame() = default;
    LinkFrame(uint8_t channel, RecordView payload);

    /// Whether the size is possible and the check is right.
    bool valid() const;

    uint8_t channel() const { return bytes[0]; }

    /// Of a valid frame.
    RecordView payload() const;

    std::array<uint8_t, kSize> bytes{};
};

}  // namespace sim
