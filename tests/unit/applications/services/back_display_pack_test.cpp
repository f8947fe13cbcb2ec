/*
 * Checks how pixel bytes are packed two to a byte, at the first and last bytes of a frame and from
 * both an even and an odd start.
 */
#include <vector>

#include "applications/services/back_display/back_display.h"
#include "applications/services/back_display/pack.h"
#include "tests/unit/harness/kernel.h"

namespace {

TEST(BackDisplayPack, PairsTheUpperHalvesWithTheLeftPixelLow) {
    // One byte more than a frame, so that the rows can also start at an odd address.
    std::vector<uint8_t> pixels(kBackDisplayFrameSize + 1, 0);
    const uint8_t group[] = {0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A, 0x79, 0x88};
    for (const size_t start : {size_t{0}, size_t{1}}) {
        std::ranges::copy(group, pixels.begin() + start);
        // Ends the group on the frame's last byte: one short of the vector's end for start 0,
        // right at it for start 1.
        std::ranges::copy(group, pixels.end() - sizeof(group) - 1 + start);
        back_display::PackedFrame frame;
        back_display::pack(pixels.data() + start, frame);
        // 0x1F and 0x2E give 0x21: the low halves F and E are dropped.
        EXPECT_EQ(std::vector(frame.begin(), frame.begin() + 4),
                  (std::vector<uint8_t>{0x21, 0x43, 0x65, 0x87}));
        EXPECT_EQ(std::vector(frame.end() - 4, frame.end()),
                  (std::vector<uint8_t>{0x21, 0x43, 0x65, 0x87}));
        EXPECT_EQ(frame[4], 0);
        std::ranges::fill(pixels, 0);
    }
}

}  // namespace
