#include "applications/services/front_display/staged_frame.h"

#include <algorithm>
#include <cstring>

namespace front_display {
namespace {

constexpr size_t kGroupBytes = kGroupPixels * kColourCount;

[[gnu::always_inline]] inline uint32_t word_at(const uint8_t* from) {
    uint32_t word;
    memcpy(&word, from, sizeof(word));
    return word;
}

/// Copies a group that differs from the one held, and says whether it did.
[[gnu::always_inline]] inline bool take_group(const uint8_t* pixels, uint8_t* held) {
    const uint32_t a = word_at(pixels), b = word_at(pixels + 4), c = word_at(pixels + 8);
    if (((a ^ word_at(held)) | (b ^ word_at(held + 4)) | (c ^ word_at(held + 8))) == 0) {
        return false;
    }
    memcpy(held, pixels, kGroupBytes);
    return true;
}

}  // namespace

void StagedFrame::take(const uint8_t* pixels) {
    static_assert(kGroupBytes == 3 * sizeof(uint32_t) && kRowGroups % 2 == 0);
    uint8_t* held = frame_.data();
    for (uint32_t& stale : stale_) {
        uint32_t changed = 0;
        // Two groups a turn: the loop's own steps would be a fifth of the work.
        for (uint32_t bit = 1; bit <= kAllGroups; bit <<= 2) {
            if (take_group(pixels, held)) changed |= bit;
            if (take_group(pixels + kGroupBytes, held + kGroupBytes)) changed |= bit << 1;
            pixels += 2 * kGroupBytes;
            held += 2 * kGroupBytes;
        }
        stale |= changed;
    }
}

void StagedFrame::clear() {
    frame_.fill(0);
    forget_wire();
}

void StagedFrame::encode(const Encoder& encoder, WireFrame& wire) {
    // A new brightness or a black frame sent leaves all to do, which the whole frame's loop does
    // faster.
    if (std::ranges::all_of(stale_, [](uint32_t stale) { return stale == kAllGroups; })) {
        encoder.encode(frame_, wire);
    } else {
        encoder.encode_groups(frame_, stale_, wire);
    }
    stale_.fill(0);
}

}  // namespace front_display
