/// The OLED controller's frame: two pixels to a byte, the left one in the low half.
#pragma once

#include <array>
#include <cstdint>

#include "lib/drivers/ssd1320/ssd1320.h"

namespace back_display {

using PackedFrame = std::array<uint8_t, SSD1320_FRAME_SIZE>;

/// From `kBackDisplayFrameSize` bytes of grey, of which the upper four bits count.
void pack(const uint8_t* pixels, PackedFrame& frame);

}  // namespace back_display
