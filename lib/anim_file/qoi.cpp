#include "lib/anim_file/qoi.h"

#include <algorithm>

namespace anim {
namespace {

// A chunk's first byte is one of two whole-byte tags, or a two-bit tag and six bits of value.
constexpr uint8_t kTagRgb = 0xFE;
constexpr uint8_t kTagRgba = 0xFF;
enum ShortTag { kTagIndex, kTagDifference, kTagLuma, kTagRun };

Color shifted(Color pixel, int red, int green, int blue) {
    return {uint8_t(pixel.b + blue), uint8_t(pixel.g + green), uint8_t(pixel.r + red), pixel.a};
}

}  // namespace

std::optional<size_t> QoiDecoder::decode(std::span<const uint8_t> chunks, std::span<Color> out) {
    seen_.fill({});
    Color pixel = color_hex_to_rgb(0);
    auto next = out.begin();

    for (auto in = chunks.begin(); in != chunks.end();) {
        const uint8_t tag = *in++;
        const int value = tag & 0x3F;

        if (tag >= kTagRgb) {
            const int operands = tag == kTagRgba ? 4 : 3;
            if (chunks.end() - in < operands) return std::nullopt;
            pixel = {in[2], in[1], in[0], tag == kTagRgba ? in[3] : pixel.a};
            in += operands;
        } else if (tag >> 6 == kTagIndex) {
            pixel = seen_[value];
        } else if (tag >> 6 == kTagDifference) {
            pixel = shifted(pixel, (value >> 4) - 2, (value >> 2 & 3) - 2, (value & 3) - 2);
        } else if (tag >> 6 == kTagLuma) {
            if (in == chunks.end()) return std::nullopt;
            const int green = value - 32;
            pixel = shifted(pixel, green - 8 + (*in >> 4), green, green - 8 + (*in & 0x0F));
            in++;
        } else {
            // A run is one longer than its value; the last pixel is written below like any other.
            if (out.end() - next < value) return std::nullopt;
            next = std::fill_n(next, value, pixel);
        }

        if (next == out.end()) return std::nullopt;
        *next++ = pixel;
        seen_[(pixel.r * 3u + pixel.g * 5u + pixel.b * 7u + pixel.a * 11u) % seen_.size()] = pixel;
    }
    return next - out.begin();
}

}  // namespace anim
