// One frame of the matrix's animations in its dearest encoding.
#include <algorithm>
#include <random>

#include "bench/cortex/count.h"
#include "lib/anim_file/frame_decoder.h"

namespace {

constexpr size_t kWidth = 72, kHeight = 16, kPixels = kWidth * kHeight;

}  // namespace

BENCH_CASE(AnimationFrame, 2048) {
    // Every other pixel drawn: the mask's bits alternate, and no QOI chunk is a run.
    anim::FrameDecoder decoder({.width = kWidth, .height = kHeight, .max_mask_length = kPixels});
    std::minstd_rand random;
    std::fill_n(decoder.mask_buffer(), kPixels / 8, 0x55);
    uint8_t* pixels = decoder.pixel_buffer();
    for (size_t i = 0; i < kPixels / 2; ++i) {
        pixels[2 * i] = 0xA5;
        pixels[2 * i + 1] = uint8_t(random());
    }
    const AnimFileFrameHeader frame = {0x42, uint16_t(kPixels), uint16_t(kPixels)};
    static Color picture[kPixels];

    bool decoded = false;
    bench::count("animation frame 72 x 16: QOI, every other pixel", 100'000, [&] {
        decoded = decoder.decode(frame, {picture, kWidth});
    });
    if (!decoded) bench::fail("the animation frame did not decode");
}
