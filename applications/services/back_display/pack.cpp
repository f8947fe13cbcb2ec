#include "applications/services/back_display/pack.h"

#include <cstring>

#include "applications/services/back_display/back_display.h"

namespace back_display {
namespace {

static_assert(kBackDisplayFrameSize == 2 * SSD1320_FRAME_SIZE && SSD1320_FRAME_SIZE % 8 == 0);

/// Four pixels' upper halves as two bytes, in the low half; the high half holds what is left over.
[[gnu::always_inline]] constexpr uint32_t pairs_of(uint32_t four_pixels) {
    const uint32_t halves = four_pixels >> 4 & 0x0F0F'0F0F;
    const uint32_t pairs = (halves | halves >> 4) & 0x00FF'00FF;
    return pairs | pairs >> 8;
}
static_assert((pairs_of(0x4433'2211) & 0xFFFF) == 0x4321);

/// Eight pixels as four bytes.
[[gnu::always_inline]] inline uint32_t packed(const uint8_t* pixels) {
    uint32_t low, high;
    memcpy(&low, pixels, 4);
    memcpy(&high, pixels + 4, 4);
    return (pairs_of(low) & 0xFFFF) | pairs_of(high) << 16;
}

}  // namespace

// A word at a time, two to a turn: the frame is redrawn whole, and byte by byte this took longer
// than drawing it.
void pack(const uint8_t* pixels, PackedFrame& frame) {
    for (uint8_t* at = frame.data(); at != frame.data() + frame.size(); at += 8, pixels += 16) {
        const uint32_t first = packed(pixels), second = packed(pixels + 8);
        memcpy(at, &first, 4);
        memcpy(at + 4, &second, 4);
    }
}

}  // namespace back_display
