/// Colours, opacities and pixel formats.
#pragma once

#include <cstdint>

#include "lib/graphics/api/types.h"

using lv_opa_t = uint8_t;
inline constexpr lv_opa_t LV_OPA_TRANSP = 0;
inline constexpr lv_opa_t LV_OPA_20 = 51;
inline constexpr lv_opa_t LV_OPA_40 = 102;
inline constexpr lv_opa_t LV_OPA_50 = 127;
inline constexpr lv_opa_t LV_OPA_COVER = 255;
/// At this opacity and above, a colour hides what lies below it.
inline constexpr lv_opa_t LV_OPA_MAX = 253;

/// Also one RGB888 pixel as it lies in memory.
struct lv_color_t {
    uint8_t blue, green, red;

    bool operator==(const lv_color_t&) const = default;
};
static_assert(sizeof(lv_color_t) == 3);

/// Also one ARGB8888 pixel or palette entry as it lies in memory. Not premultiplied.
struct lv_color32_t {
    uint8_t blue, green, red, alpha;

    bool operator==(const lv_color32_t&) const = default;
};
static_assert(sizeof(lv_color32_t) == 4);

/// The values are those of image files. All can be shown; L8, AL88, RGB888 and ARGB8888 can also
/// be drawn into. Indexed pixels follow their full palette, leftmost pixel in the high bits.
/// Of a fixed type, so that whatever byte a file holds is a format, if an unknown one.
enum lv_color_format_t : uint32_t {
    LV_COLOR_FORMAT_UNKNOWN = 0x00,
    LV_COLOR_FORMAT_L8 = 0x06,
    LV_COLOR_FORMAT_I1 = 0x07,
    LV_COLOR_FORMAT_I2 = 0x08,
    LV_COLOR_FORMAT_I4 = 0x09,
    LV_COLOR_FORMAT_I8 = 0x0A,
    LV_COLOR_FORMAT_RGB888 = 0x0F,
    LV_COLOR_FORMAT_ARGB8888 = 0x10,
    LV_COLOR_FORMAT_XRGB8888 = 0x11,
    LV_COLOR_FORMAT_AL88 = 0x15,  ///< Grey, then alpha.
};

enum lv_blend_mode_t {
    LV_BLEND_MODE_NORMAL,
    LV_BLEND_MODE_ADDITIVE,
    LV_BLEND_MODE_SUBTRACTIVE,
    LV_BLEND_MODE_MULTIPLY,
    LV_BLEND_MODE_DIFFERENCE,
};

/// Bits per pixel; 0 for a format that the library does not know.
constexpr uint8_t lv_color_format_get_bpp(lv_color_format_t format) {
    switch (format) {
    case LV_COLOR_FORMAT_I1: return 1;
    case LV_COLOR_FORMAT_I2: return 2;
    case LV_COLOR_FORMAT_I4: return 4;
    case LV_COLOR_FORMAT_I8:
    case LV_COLOR_FORMAT_L8: return 8;
    case LV_COLOR_FORMAT_AL88: return 16;
    case LV_COLOR_FORMAT_RGB888: return 24;
    case LV_COLOR_FORMAT_ARGB8888:
    case LV_COLOR_FORMAT_XRGB8888: return 32;
    default: return 0;
    }
}

/// Bytes per pixel, rounded up.
constexpr uint8_t lv_color_format_get_size(lv_color_format_t format) {
    return (lv_color_format_get_bpp(format) + 7) / 8;
}

inline lv_color_t lv_color_make(uint8_t red, uint8_t green, uint8_t blue) {
    return {blue, green, red};
}

/// From 0xRRGGBB.
inline lv_color_t lv_color_hex(uint32_t rgb) {
    return lv_color_make(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

inline lv_color_t lv_color_white() {
    return lv_color_hex(0xFFFFFF);
}

inline lv_color_t lv_color_black() {
    return lv_color_hex(0x000000);
}

constexpr bool lv_color_eq(lv_color_t a, lv_color_t b) {
    return a == b;
}

constexpr lv_color32_t lv_color_to_32(lv_color_t color, lv_opa_t opa) {
    return {color.blue, color.green, color.red, opa};
}

/// `a` at a weight of 255, `b` at 0.
constexpr lv_color_t lv_color_mix(lv_color_t a, lv_color_t b, uint8_t weight) {
    const auto mix = [weight](unsigned x, unsigned y) {
        return uint8_t((x * weight + y * (255U - weight)) / 255U);
    };
    return {mix(a.blue, b.blue), mix(a.green, b.green), mix(a.red, b.red)};
}

constexpr lv_color_t lv_color_darken(lv_color_t color, lv_opa_t level) {
    return lv_color_mix(lv_color_t{}, color, level);
}

/// The grey that stands for `color` in L8 and AL88. Inline: it is found for each pixel of a colour
/// picture drawn on the OLED.
[[gnu::always_inline]] constexpr uint8_t lv_color_luminance(lv_color_t color) {
    return uint8_t((77U * color.red + 151U * color.green + 28U * color.blue) >> 8);
}
