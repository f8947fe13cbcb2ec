/*
 * Turns stored pixels into 32-bit colours, and writes such colours into a buffer of one to four
 * bytes a pixel. Each Surface method first has with_format() pick the Format that matches the
 * buffer, so that pixel size and channel count are constants inside its loops; blend() and cover()
 * also fix the mode or the opacity before they loop. Colours go through Format::convert() to the
 * buffer's own channels, and from there either overwrite the pixel with set() or mix into it with
 * cover(). Nothing here clips or checks bounds: coordinates that leave the buffer reach memory
 * outside it.
 */
#include "lib/graphics/render/surface.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "lib/graphics/core/words.h"

namespace gfx {
namespace {

/// A pixel of `channels` colour bytes, followed by an alpha byte or not.
template <size_t channels, bool has_alpha>
struct Format {
    // The alpha byte, where there is one, comes last, at index `channels`, which is also kSize -
    // 1.
    static constexpr size_t kSize = channels + has_alpha;
    static constexpr bool is_opaque = !has_alpha;
    using Color = std::array<uint8_t, channels>;

    // With a single channel the loop never runs and the answer is true, so a one-byte pixel always
    // counts as one repeated byte.
    [[gnu::always_inline]] static bool is_grey(Color color) {
#pragma GCC unroll 3
        for (size_t i = 1; i < channels; ++i) {
            if (color[i] != color[0]) return false;
        }
        return true;
    }

    [[gnu::always_inline]] static bool is_white(Color color) {
#pragma GCC unroll 3
        for (size_t i = 0; i < channels; ++i) {
            if (color[i] != 255) return false;
        }
        return true;
    }

    // Alpha is dropped here, so callers must pass it on to set() or cover() themselves.
    [[gnu::always_inline]] static Color convert(lv_color32_t color) {
        if constexpr (channels == 1) {
            return {lv_color_luminance({color.blue, color.green, color.red})};
        } else {
            return {color.blue, color.green, color.red};
        }
    }

    // The channels' loops are unrolled: as loops, the colour was kept on the stack for each pixel.
    [[gnu::always_inline]] static void set(uint8_t* pixel, Color color, uint8_t alpha) {
#pragma GCC unroll 3
        for (size_t i = 0; i < channels; ++i) pixel[i] = color[i];
        if constexpr (has_alpha) pixel[channels] = alpha;
    }

    // `alpha` must not be 0 in a format with alpha: over a clear pixel `total` would be 0 and the
    // division would fail. The callers here skip transparent colours first.
    [[gnu::always_inline]] static void cover(uint8_t* pixel, Color color, uint8_t alpha) {
        if (covers(alpha)) return set(pixel, color, LV_OPA_COVER);
        uint8_t weight = alpha;
        if constexpr (has_alpha) {
            // The new alpha is what the colour adds plus what still shows of the old one; the
            // colour's weight is its share of that sum. Alpha 128 over a pixel of alpha 128 gives
            // 128 + 64 = 192, and a weight of 32736 / 192 = 170 of 255. Over a clear pixel the
            // weight is 255, so its leftover colour does not bleed in.
            const uint8_t total = alpha + scale(pixel[channels], 255 - alpha);
            weight = uint8_t((alpha * 255 + total / 2) / total);
            pixel[channels] = total;
        }
#pragma GCC unroll 3
        for (size_t i = 0; i < channels; ++i) pixel[i] = over(color[i], pixel[i], weight);
    }

    // Gives only the colour to draw, and leaves the pixel alone: the caller still has to cover()
    // with it at the colour's own alpha.
    template <lv_blend_mode_t mode>
    [[gnu::always_inline]] static Color combine(const uint8_t* pixel, Color color) {
#pragma GCC unroll 3
        for (size_t i = 0; i < channels; ++i) {
            const uint8_t combined = combine_channel<mode>(color[i], pixel[i]);
            // Where there is nothing to combine with, the colour stays as it is.
            color[i] = has_alpha ? mix(combined, color[i], pixel[kSize - 1]) : combined;
        }
        return color;
    }

    template <lv_blend_mode_t mode>
    [[gnu::always_inline]] static uint8_t combine_channel(uint8_t above, uint8_t below) {
        // The operands are promoted to int, so 200 + 100 reaches min() as 300 and ends at 255
        // where a byte would have wrapped to 44.
        if constexpr (mode == LV_BLEND_MODE_ADDITIVE) return uint8_t(std::min(below + above, 255));
        if constexpr (mode == LV_BLEND_MODE_SUBTRACTIVE) return uint8_t(std::max(below - above, 0));
        if constexpr (mode == LV_BLEND_MODE_MULTIPLY) return scale(below, above);
        if constexpr (mode == LV_BLEND_MODE_DIFFERENCE) return uint8_t(std::abs(below - above));
        return above;
    }
};

template <lv_blend_mode_t mode>
using Mode = std::integral_constant<lv_blend_mode_t, mode>;

/// The mode is chosen once for a row: chosen for each pixel, it cost more than the blending.
template <typename Work>
void with_mode(lv_blend_mode_t mode, Work work) {
    switch (mode) {
    case LV_BLEND_MODE_ADDITIVE: return work(Mode<LV_BLEND_MODE_ADDITIVE>{});
    case LV_BLEND_MODE_SUBTRACTIVE: return work(Mode<LV_BLEND_MODE_SUBTRACTIVE>{});
    case LV_BLEND_MODE_MULTIPLY: return work(Mode<LV_BLEND_MODE_MULTIPLY>{});
    case LV_BLEND_MODE_DIFFERENCE: return work(Mode<LV_BLEND_MODE_DIFFERENCE>{});
    default: return work(Mode<LV_BLEND_MODE_NORMAL>{});
    }
}

// Compares with full opacity itself and not with covers(): just below it, shares of coverage still
// have to be scaled.
template <typename Work>
void with_opacity(lv_opa_t opa, Work work) {
    if (opa == LV_OPA_COVER) return work(std::true_type{});
    return work(std::false_type{});
}

template <typename Work>
void with_format(lv_color_format_t format, Work work) {
    switch (format) {
    case LV_COLOR_FORMAT_L8: return work(Format<1, false>{});
    case LV_COLOR_FORMAT_AL88: return work(Format<1, true>{});
    case LV_COLOR_FORMAT_RGB888: return work(Format<3, false>{});
    // Whatever is not named above is drawn as four bytes with alpha last; among the formats that
    // can_draw_into() accepts, that is ARGB8888 alone.
    default: return work(Format<3, true>{});
    }
}

template <size_t size, typename Convert>
void read_each(const uint8_t* pixel, std::span<lv_color32_t> out, Convert convert) {
    for (lv_color32_t& color : out) {
        color = convert(pixel);
        pixel += size;
    }
}

// `row` points past the palette, while the palette itself is read from the start of image.data.
void read_indexed(const lv_image_dsc_t& image, const uint8_t* row, uint32_t x,
                  std::span<lv_color32_t> out) {
    const uint32_t bits = lv_color_format_get_bpp(lv_color_format_t(image.header.cf));
    for (lv_color32_t& color : out) {
        const uint32_t bit = x++ * bits;
        // The leftmost pixel sits in a byte's highest bits. With 2 bits a pixel, x = 5 starts at
        // bit 10: byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3. An index must not
        // straddle two bytes, so `bits` has to divide 8.
        const uint32_t index = row[bit / 8] >> (8 - bits - bit % 8) & ((1U << bits) - 1);
        memcpy(&color, image.data + index * sizeof(color), sizeof(color));
    }
}

// Alpha is the word's top byte, so comparing whole words compares alphas: the colour bits below
// can never lift a word over either limit.
constexpr uint32_t kVisible = 1U << 24;
constexpr uint32_t kCovering = uint32_t{LV_OPA_MAX} << 24;

/// One pixel of 32 bits, as a word, onto one of 24.
[[gnu::always_inline]] inline void blend_onto_rgb(uint8_t* pixel, uint32_t word) {
    using F = Format<3, false>;
    if (word >= kCovering) {
        // Three bytes are written and not the whole word, whose fourth would land on the next
        // pixel's blue.
        memcpy(pixel, &word, 2);
        pixel[2] = uint8_t(word >> 16);
    } else if (word >= kVisible) {
        F::cover(pixel, {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16)},
                 uint8_t(word >> 24));
    }
}

/// The commonest blend: a picture's 32-bit pixels onto the matrix's 24-bit ones. Most of a
/// picture lies in runs of transparent or of opaque pixels, so its pixels are taken four at a time,
/// as words, and four of either kind are passed over or copied as three words; only the rest are
/// blended one by one.
void blend_onto_rgb(uint8_t* pixel, std::span<const lv_color32_t> colors) {
    // The shifts below take blue from a word's lowest byte and alpha from its highest, which holds
    // only in this byte order.
    static_assert(std::endian::native == std::endian::little);
    constexpr int32_t kSize = 3;
    const lv_color32_t* color = colors.data();
    const lv_color32_t* const end = color + colors.size();
    for (; end - color >= 4; color += 4, pixel += 4 * kSize) {
        const uint32_t a = word_at(color), b = word_at(color + 1), c = word_at(color + 2),
                       d = word_at(color + 3);
        // The OR has an empty top byte only if all four alphas are 0. `continue` still runs the
        // loop's step, so both pointers move on.
        if ((a | b | c | d) < kVisible) continue;
        // Each alpha is at least that of all four together.
        if ((a & b & c & d) >= kCovering) {
            // Sixteen bytes become twelve by leaving out the alphas: the first word holds a and
            // b's blue, the second b's green and red with c's blue and green, the third c's red
            // and d. The AND can be lower than each alpha, as 253 & 254 is 252; such a group goes
            // one by one below, with the same result.
            put_word(pixel, (a & 0xFFFFFF) | b << 24);
            put_word(pixel + 4, (b >> 8 & 0xFFFF) | c << 16);
            put_word(pixel + 8, (c >> 16 & 0xFF) | d << 8);
            continue;
        }
        blend_onto_rgb(pixel, a);
        blend_onto_rgb(pixel + kSize, b);
        blend_onto_rgb(pixel + 2 * kSize, c);
        blend_onto_rgb(pixel + 3 * kSize, d);
    }
    // The last pixels, three at most.
    for (; color < end; ++color, pixel += kSize) blend_onto_rgb(pixel, word_at(color));
}

}  // namespace

void read_pixels(const lv_image_dsc_t& image, int32_t x, int32_t y, std::span<lv_color32_t> out) {
    using Pixel = const uint8_t*;
    const lv_color_format_t format = lv_color_format_t(image.header.cf);
    // Palette first, then rows `stride` bytes apart: in an I4 image the palette takes 4 << 4 = 64
    // bytes, so with a stride of 20 row 3 starts at byte 124.
    const Pixel row = image.data + palette_size(format) + y * image.header.stride;
    const auto grey = [](Pixel p) { return lv_color32_t{p[0], p[0], p[0], LV_OPA_COVER}; };
    const auto grey_alpha = [](Pixel p) { return lv_color32_t{p[0], p[0], p[0], p[1]}; };
    const auto opaque = [](Pixel p) { return lv_color32_t{p[0], p[1], p[2], LV_OPA_COVER}; };
    switch (format) {
    case LV_COLOR_FORMAT_L8: return read_each<1>(row + x, out, grey);
    case LV_COLOR_FORMAT_AL88: return read_each<2>(row + 2 * x, out, grey_alpha);
    case LV_COLOR_FORMAT_RGB888: return read_each<3>(row + 3 * x, out, opaque);
    // The fourth byte is ignored, and the pixel reads as opaque whatever it holds.
    case LV_COLOR_FORMAT_XRGB8888: return read_each<4>(row + 4 * x, out, opaque);
    case LV_COLOR_FORMAT_ARGB8888: memcpy(out.data(), row + 4 * x, out.size_bytes()); return;
    default: return read_indexed(image, row, x, out);
    }
}

// Keeps the buffer's pointer and owns nothing, so the pixels must outlive the Surface. (x, y) is
// the screen position of the first pixel.
Surface::Surface(const lv_draw_buf_t& buffer, int32_t x, int32_t y)
    : data_(buffer.data),
      x_(x),
      y_(y),
      stride_(buffer.header.stride),
      pixel_size_(lv_color_format_get_size(lv_color_format_t(buffer.header.cf))),
      format_(lv_color_format_t(buffer.header.cf)) {}

void Surface::set(int32_t x, int32_t y, int32_t count, lv_color32_t color) const {
    // A negative count would turn into a huge size in memset().
    if (count <= 0) return;
    with_format(format_, [&]<typename F>(F) {
        uint8_t* pixel = at(x, y);
        const auto converted = F::convert(color);
        if constexpr (F::kSize == 1) {
            memset(pixel, converted[0], count);
        } else if (F::is_opaque && F::is_grey(converted)) {
            // Black, the commonest background, and any grey are the same byte throughout.
            memset(pixel, converted[0], size_t(count) * F::kSize);
        } else {
            for (; count > 0; --count, pixel += F::kSize) F::set(pixel, converted, color.alpha);
        }
    });
}

void Surface::fill(int32_t x, int32_t y, int32_t count, lv_color32_t color) const {
    // Near-opaque colours are stored with full alpha, and not with the slightly lower one they
    // came with.
    if (covers(color.alpha))
        return set(x, y, count, {color.blue, color.green, color.red, LV_OPA_COVER});
    // Also keeps an alpha of 0 away from Format::cover(), which may divide by it.
    if (color.alpha == LV_OPA_TRANSP || count <= 0) return;
    with_format(format_, [&]<typename F>(F) {
        uint8_t* pixel = at(x, y);
        const auto converted = F::convert(color);
        for (; count > 0; --count, pixel += F::kSize) F::cover(pixel, converted, color.alpha);
    });
}

void Surface::fill_rows(int32_t x, int32_t y1, int32_t y2, int32_t count,
                        lv_color32_t color) const {
    if (!covers(color.alpha)) {
        for (int32_t y = y1; y <= y2; ++y) fill(x, y, count, color);
        return;
    }
    if (count <= 0) return;
    with_format(format_, [&]<typename F>(F) {
        const auto converted = F::convert(color);
        // One memset() needs every byte of the pixel equal, so formats with alpha and tinted
        // colours go row by row.
        if (!F::is_opaque || !F::is_grey(converted)) {
            for (int32_t y = y1; y <= y2; ++y)
                set(x, y, count, {color.blue, color.green, color.red, LV_OPA_COVER});
            return;
        }
        const size_t row = size_t(count) * F::kSize;
        // Rows can be joined only where they fill the stride, leaving no bytes between them: 100
        // RGB888 pixels at a stride of 300, from row 10 to 19, are one run of 3000 bytes. Without
        // the check on y2, an empty range would give a size of 0 or a huge one.
        if (row == size_t(stride_) && y2 >= y1) {
            memset(at(x, y1), converted[0], row * size_t(y2 - y1 + 1));
            return;
        }
        for (int32_t y = y1; y <= y2; ++y) memset(at(x, y), converted[0], row);
    });
}

void Surface::blend(int32_t x, int32_t y, std::span<const lv_color32_t> colors,
                    lv_blend_mode_t mode) const {
    with_format(format_, [&]<typename F>(F) {
        if constexpr (F::kSize == 3 && F::is_opaque) {
            if (mode == LV_BLEND_MODE_NORMAL) return blend_onto_rgb(at(x, y), colors);
        }
        with_mode(mode, [&]<lv_blend_mode_t chosen>(Mode<chosen>) {
            uint8_t* pixel = at(x, y);
            for (const lv_color32_t& color : colors) {
                if (color.alpha != LV_OPA_TRANSP) {
                    auto converted = F::convert(color);
                    // Opaque formats only: where pixels have alpha, covering also raises it, so
                    // white is not without effect there.
                    if constexpr (F::is_opaque && chosen == LV_BLEND_MODE_MULTIPLY) {
                        // White multiplies by one, and covering with what is there changes
                        // nothing: a mask is white but for its edges.
                        if (covers(color.alpha) && F::is_white(converted)) {
                            pixel += F::kSize;
                            continue;
                        }
                    }
                    if constexpr (chosen != LV_BLEND_MODE_NORMAL) {
                        converted = F::template combine<chosen>(pixel, converted);
                    }
                    F::cover(pixel, converted, color.alpha);
                }
                pixel += F::kSize;
            }
        });
    });
}

void Surface::cover(int32_t x, int32_t y, std::span<const uint8_t> coverage, int32_t row_width,
                    lv_color_t color, lv_opa_t opa) const {
    // A width of 0 would never advance `share`, and the outer loop would not end.
    if (row_width <= 0) return;
    with_format(format_, [&]<typename F>(F) {
        const auto converted = F::convert(lv_color_to_32(color, LV_OPA_COVER));
        // Text is mostly drawn opaque, and a share scaled by all of it is the share itself.
        with_opacity(opa, [&]<bool opaque>(std::bool_constant<opaque>) {
            const uint8_t* share = coverage.data();
            const uint8_t* const last = coverage.data() + coverage.size();
            // The end of `coverage` is checked only between rows, so its size must be a multiple
            // of `row_width`. The buffer moves on by its stride, the coverage by `row_width`.
            for (uint8_t* row = at(x, y); share < last; row += stride_) {
                uint8_t* pixel = row;
                for (const uint8_t* end = share + row_width; share < end; ++share) {
                    const uint8_t alpha = opaque ? *share : scale(*share, opa);
                    // Tested after scaling, since a faint share can round to nothing: 1 at an
                    // opacity of 100 gives 0.
                    if (alpha != LV_OPA_TRANSP) F::cover(pixel, converted, alpha);
                    pixel += F::kSize;
                }
            }
        });
    });
}

}  // namespace gfx
