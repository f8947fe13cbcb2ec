/// The frame that the matrix is to show next, kept beside its wire encoding: a new frame encodes
/// only the groups of pixels in which it differs from the one before. Most of a steady screen stays
/// as it was from one frame to the next, and comparing a pixel costs a fraction of encoding it.
#pragma once

#include "applications/services/front_display/encoder.h"

namespace front_display {

/// For one thread.
class StagedFrame {
public:
    /// Copies a whole frame in, noting which of its groups changed.
    void take(const uint8_t* pixels);

    /// Makes the frame black.
    void clear();

    /// Says that the wire frame holds none of the frame: it was given other words, or the
    /// encoder's brightness changed.
    void forget_wire() { stale_.fill(kAllGroups); }

    /// Brings `wire`, which holds the frame as it was last encoded into it unless `forget_wire` was
    /// called since, up to the frame.
    void encode(const Encoder& encoder, WireFrame& wire);

    const Frame& pixels() const { return frame_; }

private:
    static constexpr uint32_t kAllGroups = (1u << kRowGroups) - 1;
    static_assert(kRowGroups <= 32);

    Frame frame_{};
    /// For each row, a bit for each group whose pixels the wire frame lacks; at first all.
    std::array<uint32_t, kFrontDisplayHeight> stale_ = [] {
        std::array<uint32_t, kFrontDisplayHeight> all;
        all.fill(kAllGroups);
        return all;
    }();
};

}  // namespace front_display
