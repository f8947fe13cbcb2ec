/// Pixels: reading them in any format, and blending into those formats that can be drawn into.
#pragma once

#include <array>
#include <span>

#include "lib/graphics/api/image.h"
#include "lib/graphics/core/area.h"

namespace gfx {

// These run for each channel of each pixel drawn: at -Os the compiler would rather call them.

/// x / 255, rounded, for x up to 255 * 255.
[[gnu::always_inline]] constexpr uint8_t div255(uint32_t x) {
    return uint8_t(((x + 128) * 257) >> 16);
}

[[gnu::always_inline]] constexpr uint8_t scale(uint8_t value, lv_opa_t opa) {
    return div255(value * opa);
}

/// `a` at a weight of 255, `b` at 0.
[[gnu::always_inline]] constexpr uint8_t mix(uint8_t a, uint8_t b, uint8_t weight) {
    return div255(a * weight + b * (255 - weight));
}

/// A colour at an opacity over what lies below, as the real library mixes them: without rounding,
/// so that white at `opa` over black gives opa - 1.
[[gnu::always_inline]] constexpr uint8_t over(uint8_t above, uint8_t below, lv_opa_t opa) {
    return uint8_t((above * opa + below * (255 - opa)) >> 8);
}

/// From this opacity up a colour hides what lies below.
[[gnu::always_inline]] constexpr bool covers(lv_opa_t opa) {
    return opa >= LV_OPA_MAX;
}

constexpr lv_color32_t mix(lv_color32_t a, lv_color32_t b, uint8_t weight) {
    return {mix(a.blue, b.blue, weight), mix(a.green, b.green, weight), mix(a.red, b.red, weight),
            mix(a.alpha, b.alpha, weight)};
}

constexpr lv_color32_t faded(lv_color32_t color, lv_opa_t opa) {
    color.alpha = scale(color.alpha, opa);
    return color;
}

constexpr bool can_draw_into(lv_color_format_t format) {
    return format == LV_COLOR_FORMAT_L8 || format == LV_COLOR_FORMAT_AL88 ||
           format == LV_COLOR_FORMAT_RGB888 || format == LV_COLOR_FORMAT_ARGB8888;
}

/// The bytes in front of an image's rows.
constexpr uint32_t palette_size(lv_color_format_t format) {
    const bool indexed = format >= LV_COLOR_FORMAT_I1 && format <= LV_COLOR_FORMAT_I8;
    return indexed ? sizeof(lv_color32_t) << lv_color_format_get_bpp(format) : 0;
}

/// Reads part of a row, which must lie in the image. The header's stride must be set.
void read_pixels(const lv_image_dsc_t& image, int32_t x, int32_t y, std::span<lv_color32_t> out);

/// A buffer at its place on the screen. Callers clip: every pixel named must lie in it.
class Surface {
public:
    /// Rows are worked on in pieces of this many pixels, which fit a small stack.
    static constexpr int32_t kPiece = 48;

    Surface(const lv_draw_buf_t& buffer, int32_t x, int32_t y);

    /// Overwrites, alpha included.
    void set(int32_t x, int32_t y, int32_t count, lv_color32_t color) const;
    void fill(int32_t x, int32_t y, int32_t count, lv_color32_t color) const;
    /// fill() on each row from `y1` to `y2`: an opaque colour of one byte throughout, as black and
    /// every grey are, is one run of bytes over whole rows of the buffer.
    void fill_rows(int32_t x, int32_t y1, int32_t y2, int32_t count, lv_color32_t color) const;
    void blend(int32_t x, int32_t y, std::span<const lv_color32_t> colors,
               lv_blend_mode_t mode = LV_BLEND_MODE_NORMAL) const;

    /// Blends `color` into the pixels from (x, y) on, each at its `coverage` scaled by `opa`: rows
    /// of `row_width` pixels each, one after the other in `coverage`, as of a glyph, whose colour
    /// is converted once and not for each row.
    void cover(int32_t x, int32_t y, std::span<const uint8_t> coverage, int32_t row_width,
               lv_color_t color, lv_opa_t opa) const;

    /// Blends `color_at(x)` into the pixels from `x1` to `x2`.
    template <typename ColorAt>
    void shade(int32_t x1, int32_t x2, int32_t y, ColorAt color_at) const {
        std::array<lv_color32_t, kPiece> piece;
        for (int32_t x = x1; x <= x2; x += kPiece) {
            const int32_t count = std::min(kPiece, x2 - x + 1);
            for (int32_t i = 0; i < count; ++i) piece[i] = color_at(x + i);
            blend(x, y, std::span(piece).first(count));
        }
    }

    /// Inline: it stands at the start of each row's drawing.
    [[gnu::always_inline]] uint8_t* at(int32_t x, int32_t y) const {
        return data_ + (y - y_) * stride_ + (x - x_) * pixel_size_;
    }
    lv_color_format_t format() const { return format_; }
    int32_t pixel_size() const { return pixel_size_; }

private:
    uint8_t* data_;
    int32_t x_, y_;
    int32_t stride_;
    int32_t pixel_size_;
    lv_color_format_t format_;
};

}  // namespace gfx
