#include "applications/services/front_display/encoder.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace front_display {
namespace {

static_assert(std::endian::native == std::endian::little);

/// The words of one slot: a pixel of each chip, the last word latched.
constexpr size_t kSlotWords = kChipCount * kColourCount;

// A flatter curve keeps the dark shades apart when there are few pulse widths to choose from.
constexpr float kGammaWhenDark = 2.5f;
constexpr float kGammaWhenBright = 2.8f;

/// A nibble's bits, spread over the data bits of a byte.
constexpr std::array<uint8_t, 16> kInterleaveLut = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                                                    0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};

constexpr WireWord data_bits(uint16_t word) {
    WireWord wire = 0;
    for (int shift = 0; shift < 16; shift += 4) {
        wire = wire << 8 | kInterleaveLut[word >> shift & 0xF];
    }
    return wire;
}

/// Latch enable on the last clocks of a word.
constexpr WireWord command_bits(LedDriverCommand command) {
    return data_bits((1 << command) - 1) << 1;
}
static_assert(command_bits(LedDriverCmdDataLatch) == 0x02'00'00'00);

/// The row that each of a chip's 16 outputs serves: 0 to 7 the lower half, upwards.
constexpr size_t row_of(size_t output) {
    constexpr size_t kHalf = kFrontDisplayHeight / 2;
    return output >= kHalf ? output - kHalf : kFrontDisplayHeight - 1 - output;
}

/// The output that serves a row, the inverse of `row_of`.
constexpr size_t output_of(size_t row) {
    constexpr size_t kHalf = kFrontDisplayHeight / 2;
    return row < kHalf ? row + kHalf : kFrontDisplayHeight - 1 - row;
}
static_assert(row_of(output_of(0)) == 0 &&
              row_of(output_of(kFrontDisplayHeight - 1)) == kFrontDisplayHeight - 1);

/// A pixel's three colours, ready for the wire.
[[gnu::always_inline]] inline WireWord* put(const std::array<WireWord, 256>& gamma,
                                            const uint8_t* pixel, WireWord* next) {
    // Every load before what uses it: a load whose value the next instruction takes stalls it.
    const uint8_t first = pixel[0], second = pixel[1], third = pixel[2];
    const WireWord a = gamma[first], b = gamma[second], c = gamma[third];
    next[0] = a;
    next[1] = b;
    next[2] = c;
    return next + kColourCount;
}

[[gnu::always_inline]] inline uint32_t word_at(const uint8_t* from) {
    uint32_t word;
    memcpy(&word, from, sizeof(word));
    return word;
}

/// A pixel whose colours are the bytes `first`, `second` and `third` of `word`.
[[gnu::always_inline]] inline void put_bytes(const std::array<WireWord, 256>& gamma, uint32_t word,
                                             int first, WireWord* next, WireWord latch) {
    // Each byte taken out before the loads, and each load two instructions before its use.
    const uint32_t i = word >> first * 8 & 0xFF, j = word >> (first + 1) * 8 & 0xFF,
                   k = word >> (first + 2) * 8 & 0xFF;
    const WireWord a = gamma[i], b = gamma[j], c = gamma[k];
    next[0] = a;
    next[1] = b;
    next[2] = c | latch;
}

/// A group's four pixels, each `latch`ed, into the slots of four scan lines that follow each
/// other. Apart from its caller, whose loops would leave it too few registers.
[[gnu::noinline]] void put_group(const std::array<WireWord, 256>& gamma, const uint8_t* pixels,
                                 WireWord* next, WireWord latch) {
    static_assert(kGroupPixels == 4);
    // From one scan line to the next: a slot for each output.
    constexpr size_t kLineWords = kFrontDisplayHeight * kSlotWords;
    // The twelve bytes in three loads, each pixel's three from one word or two.
    const uint32_t w0 = word_at(pixels), w1 = word_at(pixels + 4), w2 = word_at(pixels + 8);
    put_bytes(gamma, w0, 0, next, latch);
    put_bytes(gamma, w0 >> 24 | w1 << 8, 0, next + kLineWords, latch);
    put_bytes(gamma, w1 >> 16 | w2 << 16, 0, next + 2 * kLineWords, latch);
    put_bytes(gamma, w2, 1, next + 3 * kLineWords, latch);
}

}  // namespace

void encode_register_write(const RegisterWrite& write, WireRegisterWrite& wire) {
    auto next = wire.begin();
    *next++ = command_bits(LedDriverCmdPreactive);
    for (size_t chip = 0; chip < kChipCount; ++chip) {
        for (size_t colour = kColourCount; colour-- > 0;) *next++ = data_bits(write.words[colour]);
    }
    wire.back() |= command_bits(write.command);
}

void Encoder::set_brightness(uint8_t percent) {
    const float gamma =
        percent * ((kGammaWhenBright - kGammaWhenDark) / kMaxBrightness) + kGammaWhenDark;
    const float scale = percent * float{UINT16_MAX} / kMaxBrightness;
    for (size_t value = 0; value < gamma_lut_.size(); ++value) {
        const float width = std::ceil(scale * std::pow(value / float{UINT8_MAX}, gamma));
        gamma_lut_[value] = data_bits(static_cast<uint16_t>(width));
    }
}

// The stream goes scan line by scan line, in each the chips' 16 outputs, and for each output the
// farthest chip first: the three pixels of a slot lie a third of the row apart.
void Encoder::encode(const Frame& frame, WireFrame& wire) const {
    constexpr size_t kChipBytes = kScanLineCount * kColourCount;
    static_assert(kChipCount == 3);
    WireWord* next = wire.data();
    for (size_t line = 0; line < kScanLineCount; ++line) {
        for (size_t output = 0; output < kFrontDisplayHeight; ++output) {
            const uint8_t* nearest =
                &frame[(row_of(output) * kFrontDisplayWidth + line) * kColourCount];
            next = put(gamma_lut_, nearest + 2 * kChipBytes, next);
            next = put(gamma_lut_, nearest + kChipBytes, next);
            next = put(gamma_lut_, nearest, next);
            next[-1] |= command_bits(LedDriverCmdDataLatch);
        }
    }
}

void Encoder::encode_groups(const Frame& frame,
                            std::span<const uint32_t, kFrontDisplayHeight> groups,
                            WireFrame& wire) const {
    constexpr size_t kChipGroups = kScanLineCount / kGroupPixels;
    constexpr size_t kGroupBytes = kGroupPixels * kColourCount;
    for (size_t row = 0; row < kFrontDisplayHeight; ++row) {
        for (uint32_t bits = groups[row]; bits != 0; bits &= bits - 1) {
            const size_t group = std::countr_zero(bits);
            const size_t chip = group >= 2 * kChipGroups ? 2 : group >= kChipGroups ? 1 : 0;
            const size_t line = (group - chip * kChipGroups) * kGroupPixels;
            const uint8_t* pixel =
                &frame[row * kFrontDisplayWidth * kColourCount + group * kGroupBytes];
            // The farthest chip's pixel comes first in a slot, and the nearest's latches it.
            WireWord* next = &wire[(line * kFrontDisplayHeight + output_of(row)) * kSlotWords +
                                   (kChipCount - 1 - chip) * kColourCount];
            put_group(gamma_lut_, pixel, next, chip == 0 ? command_bits(LedDriverCmdDataLatch) : 0);
        }
    }
}

void Encoder::encode_black(WireFrame& wire) const {
    wire.fill(gamma_lut_[0]);
    for (size_t word = kSlotWords - 1; word < wire.size(); word += kSlotWords) {
        wire[word] |= command_bits(LedDriverCmdDataLatch);
    }
}

}  // namespace front_display
