/*
 * Checks the bit reader, colour conversion, convolution and run-length coder against results
 * worked out by hand, by a plain reference loop or by a round trip. The run-length tests share
 * coded, which turns a refusal into nullopt and trims the output to the reported size. Random
 * inputs come from fixed seeds, so a failure repeats on the next run.
 */
#include <algorithm>
#include <optional>
#include <random>
#include <utility>

#include "lib/toolbox/bit_queue.h"
#include "lib/toolbox/color.h"
#include "lib/toolbox/dsp.h"
#include "lib/toolbox/rle.h"
#include "tests/unit/harness/kernel.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ToolboxBitQueue, ReadsAcrossBytesAndStopsAtTheEnd) {
    const uint8_t bytes[] = {0xA5, 0x0F};
    BitQ bits;
    bit_queue_init(&bits, bytes, 16);
    EXPECT_EQ(bit_queue_read(&bits, 4), 0xAu);
    // Eight bits from the middle of a byte: the low half of 0xA5, then the high half of 0x0F, give
    // 0x50. The later request for 32 bits gets just the four that remain.
    EXPECT_EQ(bit_queue_read(&bits, 8), 0x50u);
    EXPECT_FALSE(bit_queue_end(&bits));
    EXPECT_EQ(bit_queue_read(&bits, 32), 0xFu);
    EXPECT_TRUE(bit_queue_end(&bits));
    EXPECT_EQ(bit_queue_read(&bits, 1), 0u);

    // The length is rounded up to whole bytes, so a queue of 3 bits still yields all 8 bits of
    // 0xA5.
    bit_queue_init(&bits, bytes, 3);
    EXPECT_EQ(bits.size_bytes, 1u);
    EXPECT_EQ(bit_queue_read(&bits, 12), 0xA5u);
    EXPECT_EQ(bits.bit_pos_total, 8u);

    bit_queue_init(&bits, bytes, 9);
    EXPECT_EQ(bits.size_bytes, 2u);
    EXPECT_EQ(bit_queue_read(&bits, 8), 0xA5u);
    // After the last bit of a byte the position rests at bit 8 of that byte; the next read moves
    // on to the following one.
    EXPECT_EQ((std::pair{bits.byte_pos, bits.bit_pos}), (std::pair<size_t, size_t>{0, 8}));
    EXPECT_EQ(bit_queue_read(&bits, 3), 0u);
    EXPECT_EQ((std::pair{bits.byte_pos, bits.bit_pos}), (std::pair<size_t, size_t>{1, 3}));

    // 101 001 0100001 11 10011 1100, each field at another place in its byte.
    const uint8_t fields[] = {0xA5, 0x0F, 0x3C};
    bit_queue_init(&bits, fields, 24);
    for (const auto& [width, value] :
         {std::pair<size_t, size_t>{3, 5}, {3, 1}, {7, 33}, {2, 3}, {5, 19}, {4, 12}}) {
        EXPECT_EQ(bit_queue_read(&bits, width), value) << width;
    }
    EXPECT_TRUE(bit_queue_end(&bits));
}

TEST(ToolboxColor, ParsesAndConverts) {
    Color color;
    ASSERT_TRUE(color_parse_hexa_string("#1234aB78", &color));
    // The text is in the order red, green, blue, alpha, while alpha ends up in the top byte of the
    // word.
    EXPECT_EQ(std::bit_cast<uint32_t>(color), 0x781234ABu);
    ASSERT_TRUE(color_parse_hex_string("#123456", &color));
    for (const char* text : {"", "1234567", "#12345", "#00000G", "#12345678"}) {
        EXPECT_FALSE(color_parse_hex_string(text, &color)) << text;
    }
    // Still the colour parsed before the loop: a refused string must leave the output alone.
    EXPECT_EQ(color, color_hex_to_rgb(0x123456));
    static_assert(color_rgb_to_l8(color_hex_to_rgb(0xFFFFFF)) == 255);
    static_assert(color_rgb_to_l8(color_hex_to_rgb(0xFF0000)) == 76);

    Bytes grey{0x10, 0xF0, 0x33};
    // Packs in place, two pixels to a byte, with the first in the low half: 0x10 and 0xF0 become
    // 0xF1. The third pixel has no partner and adds nothing, so the bytes after the first keep
    // their values.
    color_buf_l8_to_l4(grey.data(), grey.data(), grey.size());
    EXPECT_EQ(grey, (Bytes{0xF1, 0xF0, 0x33}));
}

TEST(ToolboxDsp, ShiftsAnImageByAFractionOfAPixel) {
    float kernel[9];
    dsp_2d_kernel_subpixel_translate(3, kernel, -0.25f, -0.5f);
    EXPECT_TRUE(dsp_2d_kernel_is_normalized(3, kernel));

    // Two by two pixels inside their border.
    uint32_t source[16] = {};
    // Index 5 is the top left pixel of the inner image and index 10 the bottom right; the stride
    // of 4 steps over the border.
    source[5] = 0x80402010;
    source[10] = 0xF0000080;
    // The ones reveal what is written. Each row has two pixels and a gap of one, which must stay
    // 1, while the left column, whose centre falls outside the source because of the offset -1,
    // must become 0.
    uint32_t shifted[6] = {1, 1, 1, 1, 1, 1};
    const DspImageBuffer src{reinterpret_cast<uint8_t*>(&source[5]), 2, 4, 2, 4};
    const DspImageBuffer dst{reinterpret_cast<uint8_t*>(shifted), 2, 3, 2, 4};
    dsp_2d_kernel_apply(3, kernel, src, dst, -1, 0);
    // Three eighths of the first pixel and one eighth of the last; then an eighth of the last.
    EXPECT_EQ(std::to_array(shifted), (std::array{0u, 0x4E180C16u, 1u, 0u, 0x1E000010u, 1u}));
}

// Every weight of the kernel over every channel, the way the convolution is defined: the
// function may skip what cannot change the result, never what can.
TEST(ToolboxDsp, ConvolvesAsEveryWeightOverEveryPixelWouldGive) {
    constexpr size_t kSize = 3, kWidth = 5, kHeight = 4, kStride = kWidth + 2;
    std::mt19937 random{7};
    // One pixel of border on each side, because a 3 by 3 kernel centred on an edge pixel reads its
    // outer neighbours. The border is random too, so leaving it out of a sum shows.
    std::vector<uint8_t> source((kHeight + 2) * kStride * 4);
    for (uint8_t& byte : source) byte = uint8_t(random());
    uint8_t* inside = &source[(kStride + 1) * 4];

    // Beside the shifts, kernels whose sums can pass a byte or fall below zero: each channel's sum
    // must be kept whole whatever its neighbours' are.
    constexpr float kEdge[kSize * kSize] = {0, 0, 0, -0.5f, 0, 1.5f, 0, 0, 0};
    // Two full weights: neighbours of 255 sum to 255 * 512, which is 510 after the shift and 254
    // as a byte.
    constexpr float kDouble[kSize * kSize] = {0, 0, 0, 0, 1, 1, 0, 0, 0};
    // The weights truncate to 102, 153 and 2, together 257. Three bytes of 255 then give 65535,
    // the largest 16-bit sum, which shifts down to 255.
    constexpr float kJustOne[kSize * kSize] = {0, 0, 0, 0.4f, 0, 0.6f, 0, 0, 0.01f};
    struct Case {
        float x, y;
        int offs_x, offs_y;
        const float* weights = nullptr;  ///< In place of the shift's.
    };
    for (const Case& shift :
         {Case{0, 0, 0, 0}, Case{0, 0, 2, -1}, Case{-0.25f, -0.5f, 1, 1}, Case{-0.75f, 0, -2, 0},
          Case{0, -0.5f, 0, 3}, Case{0, 0, 6, 0}, Case{-0.5f, -0.5f, 0, -5},
          Case{0, 0, 1, 0, kEdge}, Case{0, 0, 0, 1, kDouble}, Case{0, 0, -1, 0, kJustOne}}) {
        float kernel[kSize * kSize];
        dsp_2d_kernel_subpixel_translate(kSize, kernel, shift.x, shift.y);
        if (shift.weights) std::copy_n(shift.weights, kSize * kSize, kernel);
        // Filled with 0xEE so that a pixel with its centre outside the source must be cleared, not
        // skipped.
        std::vector<uint8_t> out(kWidth * kHeight * 4, 0xEE);
        dsp_2d_kernel_apply(kSize, kernel, {inside, kWidth, kStride, kHeight, 4},
                            {out.data(), kWidth, kWidth, kHeight, 4}, shift.offs_x, shift.offs_y);

        std::vector<uint8_t> expected(out.size(), 0);
        for (int y = 0; y < int(kHeight); ++y) {
            for (int x = 0; x < int(kWidth); ++x) {
                const int cx = x + shift.offs_x, cy = y + shift.offs_y;
                // Only the centre decides whether a pixel is blank; its neighbours may lie in the
                // border. Offsets such as 6 across a width of 5 leave the whole output blank.
                if (cx < 0 || cy < 0 || cx >= int(kWidth) || cy >= int(kHeight)) continue;
                for (int c = 0; c < 4; ++c) {
                    int32_t sum = 0;
                    for (int k = 0; k < int(kSize * kSize); ++k) {
                        const int sx = cx + k % 3 - 1, sy = cy + k / 3 - 1;
                        // Weights are fixed point with 8 fraction bits, truncated towards zero.
                        // The sum keeps its sign, and the cast below wraps it instead of clamping:
                        // -32640 shifts to -128 and is stored as 128.
                        sum += inside[(sy * int(kStride) + sx) * 4 + c] * int16_t(kernel[k] * 256);
                    }
                    expected[(y * kWidth + x) * 4 + c] = uint8_t(sum >> 8);
                }
            }
        }
        EXPECT_EQ(out, expected) << shift.x << ", " << shift.y << " from " << shift.offs_x << ", "
                                 << shift.offs_y;
    }
}

std::optional<Bytes> coded(decltype(rle_compress) code, const Bytes& in, size_t block,
                           size_t room) {
    Bytes out(room);
    size_t size = 0;
    if (!code(in.data(), in.size(), out.data(), room, block, &size)) return std::nullopt;
    out.resize(size);
    return out;
}

TEST(ToolboxRle, WritesTheBytesThatPeersExpect) {
    // A count below 0x80 repeats the block after it; 0x80 plus a count announces that many literal
    // blocks. The five bytes written here need room for six.
    EXPECT_EQ(coded(rle_compress, {1, 1, 1, 2, 3}, 1, 6), (Bytes{3, 1, 0x82, 2, 3}));
    EXPECT_EQ(coded(rle_compress, {1, 1, 1, 2, 3}, 1, 5), std::nullopt);
    // A run holds at most 127 blocks, so 300 splits into 127, 127 and 46.
    EXPECT_EQ(coded(rle_compress, Bytes(300, 9), 1, 9), (Bytes{0x7F, 9, 0x7F, 9, 0x2E, 9}));
    // The fifth byte is not a whole block of two and is left out.
    EXPECT_EQ(coded(rle_compress, {1, 2, 3, 4, 5}, 2, 9), (Bytes{0x82, 1, 2, 3, 4}));
    // Four equal blocks stay in a literal run; five end it.
    EXPECT_EQ(coded(rle_compress, {1, 2, 2, 2, 2, 3, 4, 4, 4, 4, 4}, 1, 99),
              (Bytes{0x86, 1, 2, 2, 2, 2, 3, 5, 4}));
}

TEST(ToolboxRle, DecodingStaysWithinBothBuffers) {
    // The pair 0, 7 is a run of no blocks and writes nothing. The rest fills the five bytes
    // exactly.
    EXPECT_EQ(coded(rle_decompress, {0x83, 1, 2, 3, 0, 7, 2, 9}, 1, 5), (Bytes{1, 2, 3, 9, 9}));
    // Refused in turn: a run longer than the output, a literal run cut short, and a repeated block
    // cut short.
    EXPECT_EQ(coded(rle_decompress, {5, 0xAA}, 1, 4), std::nullopt);
    EXPECT_EQ(coded(rle_decompress, {0x83, 1, 2}, 1, 9), std::nullopt);
    EXPECT_EQ(coded(rle_decompress, {2, 1, 2}, 3, 9), std::nullopt);
}

TEST(ToolboxRle, RoundTripsMixedRuns) {
    std::mt19937 random{1};
    for (const size_t block : {1, 2, 3}) {
        Bytes image;
        while (image.size() < 30000) {
            // Mostly single blocks, with about one in sixty a run of up to 199, long enough to
            // need splitting. Lengths are multiples of the block, so no tail is lost in packing.
            image.insert(image.end(), (random() % 60 ? 1 : random() % 200) * block, random());
        }
        const auto packed = coded(rle_compress, image, block, image.size());
        ASSERT_TRUE(packed);
        EXPECT_EQ(coded(rle_decompress, *packed, block, image.size()), image);
    }
}

}  // namespace
