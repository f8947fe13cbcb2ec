#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/daxo/core/check.h"

/// In memory, the little-endian word 0xAARRGGBB.
struct Color {
    uint8_t b;
    uint8_t g;
    uint8_t r;
    uint8_t a;

    bool operator==(const Color&) const = default;
};
static_assert(sizeof(Color) == 4);

/// The opaque colour 0xRRGGBB. A larger value stops the system.
constexpr Color color_hex_to_rgb(uint32_t hex) {
    daxo_check(hex <= 0xFFFFFF);
    return {static_cast<uint8_t>(hex), static_cast<uint8_t>(hex >> 8),
            static_cast<uint8_t>(hex >> 16), UINT8_MAX};
}

/// The colour's luminance; alpha plays no part.
constexpr uint8_t color_rgb_to_l8(Color color) {
    return static_cast<uint8_t>((77 * color.r + 150 * color.g + 29 * color.b) >> 8);
}

/// Reads exactly "#RRGGBB" as an opaque colour. On false `color_out` is untouched.
bool color_parse_hex_string(const char* hex, Color* color_out);

/// Reads exactly "#RRGGBBAA". On false `color_out` is untouched.
bool color_parse_hexa_string(const char* hexa, Color* color_out);

/// Packs `size` 8-bit grey values into `size / 2` bytes, the earlier pixel in the low nibble.
/// `dst` may be `src`.
void color_buf_l8_to_l4(void* dst, const void* src, size_t size);
