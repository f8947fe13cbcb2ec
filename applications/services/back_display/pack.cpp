#include "applications/services/back_display/pack.h"

#include <cstring>

#include "applications/services/back_display/back_display.h"

namespace back_display {
namespace {

static_assert(kBackDisplayFrameSize == 2 * SSD1320_FRAME_SIZE && SSD1320_FRAME_SIZE % 4 == 0);

/// Four pixels' upper halves as two bytes, in the low byte and in bits 16 to 23.
constexpr uint32_t pairs_of(uint32_t four_pixels) {
    const uint32_t halves = four_pixels >> 4 & 0x0F0F'0F0F;
    return halves | halves >> 4;
}
static_assert((pairs_of(0x4433'2211) & 0x00FF'00FF) == 0x0043'0021);

}  // namespace

// A word at a time: the frame is redrawn whole, and byte by byte this took longer than drawing it.
void pack(const uint8_t* pixels, PackedFrame& frame) {
    for (size_t at = 0; at < frame.size(); at += 4, pixels += 8) {
        uint32_t low, high;
        memcpy(&low, pixels, 4);
        memcpy(&high, pixels + 4, 4);
        const uint32_t a = pairs_of(low), b = pairs_of(high);
        const uint32_t word =
            (a & 0xFF) | (a >> 8 & 0xFF00) | (b & 0xFF) << 16 | (b << 8 & 0xFF00'0000);
        memcpy(&frame[at], &word, 4);
    }
}

}  // namespace back_display
