/*
 * Counts the instructions a frame decoder spends on one 72 x 16 frame, for five mixes of encoding
 * and mask. The frames are generated in memory, and one decoder and one picture serve all the
 * cases in turn. The mask and pixel bytes are copied into the decoder's own buffers before
 * counting starts, so the figure covers decoding alone.
 */
#include <algorithm>
#include <random>

#include "bench/kernel/figures.h"
#include "lib/anim_file/frame_decoder.h"

namespace {

constexpr size_t kWidth = 72, kHeight = 16, kPixels = kWidth * kHeight;

using Bytes = std::vector<uint8_t>;

/// Noise, in which no chunk is a run: `header` and `size` random bytes, `count` times.
Bytes noise(const Bytes& header, size_t size, size_t count) {
    // Seeded by default, so each run decodes the same bytes and the counts stay comparable.
    std::minstd_rand random;
    Bytes bytes;
    for (size_t i = 0; i < count; i++) {
        bytes.insert(bytes.end(), header.begin(), header.end());
        std::generate_n(std::back_inserter(bytes), size, std::ref(random));
    }
    return bytes;
}

TEST(CountedAnimation, FullFrame) {
    const struct {
        const char* name;
        uint8_t encoding;
        Bytes mask;
        Bytes pixels;
    } cases[] = {
        {"raw", 0x10, {}, noise({}, 3, kPixels)},
        {"run-length", 0x11, {}, noise({2}, 3, kPixels / 2)},
        {"QOI", 0x12, {}, noise({0xA5}, 1, kPixels)},
        {"QOI, bitmap mask", 0x42, Bytes(kPixels / 8, 0xFF), noise({0xA5}, 1, kPixels)},
        {"QOI, every other pixel", 0x42, Bytes(kPixels / 8, 0x55), noise({0xA5}, 1, kPixels / 2)},
    };
    anim::FrameDecoder decoder({.width = kWidth, .height = kHeight, .max_mask_length = kPixels});
    std::vector<Color> picture(kPixels);

    for (const auto& [name, encoding, mask, pixels] : cases) {
        // The mask's length is in bits: 144 bytes make 1152, exactly max_mask_length. Without a
        // mask it is 0.
        const AnimFileFrameHeader frame = {encoding, uint16_t(8 * mask.size()),
                                           uint16_t(pixels.size())};
        std::ranges::copy(mask, decoder.mask_buffer());
        std::ranges::copy(pixels, decoder.pixel_buffer());
        bench::count_instructions(std::string("animation frame 72 x 16: ") + name, 100'000, [&] {
            EXPECT_TRUE(decoder.decode(frame, {picture.data(), kWidth}));
        });
    }
}

}  // namespace
