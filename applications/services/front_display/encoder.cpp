#include "applications/services/front_display/encoder.h"

#include <bit>
#include <cmath>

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

void Encoder::encode_black(WireFrame& wire) const {
    wire.fill(gamma_lut_[0]);
    for (size_t word = kSlotWords - 1; word < wire.size(); word += kSlotWords) {
        wire[word] |= command_bits(LedDriverCmdDataLatch);
    }
}

}  // namespace front_display
