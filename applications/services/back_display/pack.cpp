#include "applications/services/back_display/pack.h"

#include "applications/services/back_display/back_display.h"

namespace back_display {

static_assert(kBackDisplayFrameSize == 2 * SSD1320_FRAME_SIZE);

void pack(const uint8_t* pixels, PackedFrame& frame) {
    for (uint8_t& pair : frame) {
        pair = (pixels[1] & 0xF0) | pixels[0] >> 4;
        pixels += 2;
    }
}

}  // namespace back_display
