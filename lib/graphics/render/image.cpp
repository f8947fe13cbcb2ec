#include <cstring>
#include <utility>

#include "lib/graphics/core/words.h"
#include "lib/graphics/image/source.h"
#include "lib/graphics/render/task.h"

using namespace gfx;

namespace {

/// mix(), but the colour of a transparent pixel does not bleed into the other.
lv_color32_t blur(lv_color32_t a, lv_color32_t b, uint8_t weight) {
    const uint32_t share = a.alpha * weight;
    const uint32_t total = share + b.alpha * (255 - weight);
    if (total == 0) return {};
    lv_color32_t color = mix(a, b, uint8_t(share * 255 / total));
    color.alpha = div255(total);
    return color;
}

/// The first byte from `from` on that is not 0xFF, or `to`.
const uint8_t* first_not_all_ones(const uint8_t* from, const uint8_t* to) {
    // A mask is white almost throughout: four words at a time, the loop's own steps are a fifth.
    for (; to - from >= 16; from += 16) {
        if ((word_at(from) & word_at(from + 4) & word_at(from + 8) & word_at(from + 12)) !=
            UINT32_MAX) {
            break;
        }
    }
    for (; to - from >= 4 && word_at(from) == UINT32_MAX; from += 4) {
    }
    while (from < to && *from == 0xFF) ++from;
    return from;
}

class ImageTask : public lv_draw_task_t {
public:
    ImageTask(const void* source, const lv_draw_image_dsc_t& dsc, const lv_area_t& area)
        : source_(source), dsc_(dsc), area_(area) {}

    void render(const Surface& surface) const override {
        // A file is opened and decoded here, in the render thread, when it is first drawn; one
        // that turns out damaged draws nothing.
        if (!std::exchange(opened_, true)) picture_ = open_picture(source_);
        if (!picture_) return;
        if (is_plain_copy(surface)) return copy(surface);
        if (is_opaque_to_grey(surface)) return to_grey(surface);
        if (is_opaque_zoomed_to_grey(surface)) return zoom_to_grey(surface);
        if (is_blended_as_stored()) return blend_rows(surface);
        if (is_opaque_multiplied(surface)) return multiply_runs(surface);
        if (is_recoloured_in_full()) return cover_in_recolour(surface);
        std::array<lv_color32_t, Surface::kPiece> buffer;
        for (int32_t y = clip.y1; y <= clip.y2; ++y) {
            for (int32_t x = clip.x1; x <= clip.x2; x += Surface::kPiece) {
                const auto piece =
                    std::span(buffer).first(std::min(Surface::kPiece, clip.x2 - x + 1));
                fetch(x - area_.x1, y - area_.y1, piece);
                tint(piece);
                if (as_own_layer_) flatten(piece);
                surface.blend(x, y, piece, dsc_.blend_mode);
            }
        }
    }

    bool blend_as_own_layer(lv_blend_mode_t mode) override {
        if (dsc_.blend_mode != LV_BLEND_MODE_NORMAL) return false;
        dsc_.blend_mode = mode;
        as_own_layer_ = true;
        return true;
    }

private:
    const lv_image_header_t& header() const { return picture_->image.header; }

    bool is_stretched() const { return width(area_) != header().w || height(area_) != header().h; }

    bool is_plain_copy(const Surface& surface) const {
        const lv_color_format_t format = lv_color_format_t(header().cf);
        return format == surface.format() &&
               (format == LV_COLOR_FORMAT_L8 || format == LV_COLOR_FORMAT_RGB888) &&
               dsc_.opa == LV_OPA_COVER && dsc_.recolor_opa == LV_OPA_TRANSP &&
               dsc_.blend_mode == LV_BLEND_MODE_NORMAL && !is_stretched();
    }

    // An opaque colour picture on the OLED needs no blending, only each pixel's luminance: the
    // general way costs several times as much for every pixel of a full-screen canvas.
    bool is_opaque_to_grey(const Surface& surface) const {
        return header().cf == LV_COLOR_FORMAT_RGB888 && surface.format() == LV_COLOR_FORMAT_L8 &&
               dsc_.opa == LV_OPA_COVER && dsc_.recolor_opa == LV_OPA_TRANSP &&
               dsc_.blend_mode == LV_BLEND_MODE_NORMAL && !is_stretched();
    }

    // The same picture stretched by a whole zoom, as the back display's mirror of the matrix is:
    // each source pixel's luminance is found once for its block.
    bool is_opaque_zoomed_to_grey(const Surface& surface) const {
        return header().cf == LV_COLOR_FORMAT_RGB888 && surface.format() == LV_COLOR_FORMAT_L8 &&
               dsc_.opa == LV_OPA_COVER && dsc_.recolor_opa == LV_OPA_TRANSP &&
               dsc_.blend_mode == LV_BLEND_MODE_NORMAL && !dsc_.antialias && is_zoomed_whole();
    }

    // A picture of 32-bit pixels that nothing changes is blended from its own rows, with no copy.
    bool is_blended_as_stored() const {
        return header().cf == LV_COLOR_FORMAT_ARGB8888 && dsc_.opa == LV_OPA_COVER &&
               dsc_.recolor_opa == LV_OPA_TRANSP && !as_own_layer_ && !is_stretched();
    }

    // White multiplies by one, so an opaque picture multiplied onto opaque pixels changes none
    // where it is white: a mask is white but for its edges, and only the runs between its white
    // pixels are read and blended. Its pixels are opaque, so a layer of its own would keep them.
    bool is_opaque_multiplied(const Surface& surface) const {
        const bool onto_opaque =
            surface.format() == LV_COLOR_FORMAT_RGB888 || surface.format() == LV_COLOR_FORMAT_L8;
        return header().cf == LV_COLOR_FORMAT_RGB888 && onto_opaque &&
               dsc_.blend_mode == LV_BLEND_MODE_MULTIPLY && dsc_.opa == LV_OPA_COVER &&
               dsc_.recolor_opa == LV_OPA_TRANSP && !is_stretched();
    }

    // A picture recoloured in full shows only its alpha, in the one colour: it covers as a glyph
    // does, the colour converted once and not for each pixel. On a layer of its own flatten()
    // changes each pixel's colour, so that is left to the general way.
    bool is_recoloured_in_full() const {
        return dsc_.recolor_opa == LV_OPA_COVER && dsc_.blend_mode == LV_BLEND_MODE_NORMAL &&
               !as_own_layer_;
    }

    void cover_in_recolour(const Surface& surface) const {
        std::array<uint8_t, Surface::kPiece> alphas;
        const bool stored_alpha = header().cf == LV_COLOR_FORMAT_ARGB8888 && !is_stretched();
        std::array<lv_color32_t, Surface::kPiece> buffer;
        for (int32_t y = clip.y1; y <= clip.y2; ++y) {
            for (int32_t x = clip.x1; x <= clip.x2; x += Surface::kPiece) {
                const int32_t count = std::min(Surface::kPiece, clip.x2 - x + 1);
                if (stored_alpha) {
                    // The alpha is each pixel's last byte: the rest is never read.
                    const uint8_t* pixel = picture_->image.data + (y - area_.y1) * header().stride +
                                           (x - area_.x1) * sizeof(lv_color32_t) + 3;
                    for (int32_t i = 0; i < count; ++i, pixel += sizeof(lv_color32_t)) {
                        alphas[i] = *pixel;
                    }
                } else {
                    const auto piece = std::span(buffer).first(count);
                    fetch(x - area_.x1, y - area_.y1, piece);
                    for (int32_t i = 0; i < count; ++i) alphas[i] = piece[i].alpha;
                }
                surface.cover(x, y, std::span(alphas).first(count), count, dsc_.recolor, dsc_.opa);
            }
        }
    }

    void multiply_runs(const Surface& surface) const {
        constexpr int32_t kSourceSize = 3;
        const auto is_white = [](const uint8_t* pixel) {
            return (pixel[0] & pixel[1] & pixel[2]) == 0xFF;
        };
        std::array<lv_color32_t, Surface::kPiece> buffer;
        for (int32_t y = clip.y1; y <= clip.y2; ++y) {
            const uint8_t* row = picture_->image.data + (y - area_.y1) * header().stride;
            const uint8_t* first = row + (clip.x1 - area_.x1) * kSourceSize;
            for (int32_t x = clip.x1; x <= clip.x2;) {
                // White is all ones, so the white pixels are passed over a word at a time.
                const uint8_t* from = row + (x - area_.x1) * kSourceSize;
                x += int32_t(first_not_all_ones(from, first + width(clip) * kSourceSize) - from) /
                     kSourceSize;
                if (x > clip.x2) break;
                int32_t end = x + 1;
                while (end <= clip.x2 && end - x < Surface::kPiece &&
                       !is_white(row + (end - area_.x1) * kSourceSize)) {
                    ++end;
                }
                const auto run = std::span(buffer).first(end - x);
                read_pixels(picture_->image, x - area_.x1, y - area_.y1, run);
                surface.blend(x, y, run, LV_BLEND_MODE_MULTIPLY);
                x = end;
            }
        }
    }

    void blend_rows(const Surface& surface) const {
        const int32_t count = width(clip);
        for (int32_t y = clip.y1; y <= clip.y2; ++y) {
            const uint8_t* row = picture_->image.data + (y - area_.y1) * header().stride;
            const auto* first = reinterpret_cast<const lv_color32_t*>(row) + (clip.x1 - area_.x1);
            surface.blend(clip.x1, y, {first, size_t(count)}, dsc_.blend_mode);
        }
    }

    void to_grey(const Surface& surface) const {
        constexpr int32_t kSourceSize = 3;
        for (int32_t y = clip.y1; y <= clip.y2; ++y) {
            const uint8_t* source = picture_->image.data + (y - area_.y1) * header().stride +
                                    (clip.x1 - area_.x1) * kSourceSize;
            uint8_t* target = surface.at(clip.x1, y);
            for (int32_t i = 0; i < width(clip); ++i, source += kSourceSize) {
                target[i] = lv_color_luminance({source[0], source[1], source[2]});
            }
        }
    }

    void zoom_to_grey(const Surface& surface) const {
        constexpr int32_t kSourceSize = 3;
        const int32_t zoom_x = width(area_) / header().w;
        const int32_t zoom_y = height(area_) / header().h;
        const int32_t left = clip.x1 - area_.x1;
        for (int32_t y = clip.y1; y <= clip.y2; ++y) {
            uint8_t* target = surface.at(clip.x1, y);
            const int32_t v = (y - area_.y1) / zoom_y;
            // A row from the same source row as the one above it is that row again.
            if (y > clip.y1 && (y - 1 - area_.y1) / zoom_y == v) {
                memcpy(target, surface.at(clip.x1, y - 1), width(clip));
                continue;
            }
            const uint8_t* source =
                picture_->image.data + v * header().stride + left / zoom_x * kSourceSize;
            uint8_t grey = lv_color_luminance({source[0], source[1], source[2]});
            // The pixel after the clip's last may lie past the picture: it is never read.
            for (int32_t i = 0, repeat = zoom_x - left % zoom_x; i < width(clip); ++i, --repeat) {
                if (repeat == 0) {
                    source += kSourceSize;
                    grey = lv_color_luminance({source[0], source[1], source[2]});
                    repeat = zoom_x;
                }
                target[i] = grey;
            }
        }
    }

    void copy(const Surface& surface) const {
        const int32_t size = surface.pixel_size();
        for (int32_t y = clip.y1; y <= clip.y2; ++y) {
            const uint8_t* row = picture_->image.data + (y - area_.y1) * header().stride;
            memmove(surface.at(clip.x1, y), row + (clip.x1 - area_.x1) * size, width(clip) * size);
        }
    }

    void fetch(int32_t x, int32_t y, std::span<lv_color32_t> out) const {
        if (!is_stretched()) return read_pixels(picture_->image, x, y, out);
        if (!dsc_.antialias && is_zoomed_whole()) return fetch_zoomed(x, y, out);
        const int32_t v = source_position(y, height(area_), header().h);
        for (lv_color32_t& color : out) {
            const int32_t u = source_position(x++, width(area_), header().w);
            color = dsc_.antialias ? interpolate(u, v) : pixel(u >> 8, v >> 8);
        }
    }

    /// Whether each source pixel covers a block of whole pixels: then the nearest source pixel of
    /// stretched pixel x is x / zoom, which the general path finds with two divisions a pixel.
    bool is_zoomed_whole() const {
        return width(area_) % header().w == 0 && height(area_) % header().h == 0;
    }

    /// The source pixels that `out` covers are read once, into its tail, and each is repeated
    /// forwards: pixel i comes from no earlier place than i, so none is overwritten before use.
    void fetch_zoomed(int32_t x, int32_t y, std::span<lv_color32_t> out) const {
        const int32_t zoom = width(area_) / header().w;
        const int32_t first = x / zoom;
        const int32_t count = (x + int32_t(out.size()) - 1) / zoom - first + 1;
        lv_color32_t* source = out.data() + out.size() - count;
        read_pixels(picture_->image, first, y / (height(area_) / header().h),
                    {source, size_t(count)});
        int32_t repeat = zoom - x % zoom;
        for (lv_color32_t& color : out) {
            color = *source;
            if (--repeat == 0) {
                ++source;
                repeat = zoom;
            }
        }
    }

    /// Where the centre of a stretched pixel lies in the source, in 256ths of a pixel.
    static int32_t source_position(int32_t at, int32_t stretched, int32_t original) {
        // 64-bit division is slow on the target, and only huge images need it.
        const uint64_t scaled = uint64_t(2 * at + 1) * uint32_t(original * 128);
        return int32_t(scaled >> 32 ? scaled / stretched : uint32_t(scaled) / uint32_t(stretched));
    }

    lv_color32_t pixel(int32_t x, int32_t y) const {
        lv_color32_t color;
        read_pixels(picture_->image, std::clamp<int32_t>(x, 0, header().w - 1),
                    std::clamp<int32_t>(y, 0, header().h - 1), {&color, 1});
        return color;
    }

    lv_color32_t interpolate(int32_t u, int32_t v) const {
        u -= 128;
        v -= 128;
        const auto row = [&](int32_t y) {
            return blur(pixel((u >> 8) + 1, y), pixel(u >> 8, y), uint8_t(u));
        };
        return blur(row((v >> 8) + 1), row(v >> 8), uint8_t(v));
    }

    void tint(std::span<lv_color32_t> colors) const {
        if (dsc_.recolor_opa == LV_OPA_COVER) {
            // Only the picture's alpha is left: a symbol drawn in the colour of its text.
            for (lv_color32_t& color : colors) color = lv_color_to_32(dsc_.recolor, color.alpha);
        } else if (dsc_.recolor_opa != LV_OPA_TRANSP) {
            for (lv_color32_t& color : colors) {
                color = mix(lv_color_to_32(dsc_.recolor, color.alpha), color, dsc_.recolor_opa);
            }
        }
        if (dsc_.opa != LV_OPA_COVER) {
            for (lv_color32_t& color : colors) color = faded(color, dsc_.opa);
        }
    }

    /// What drawing on a clear layer of 32-bit pixels leaves of each colour: an opaque one as it
    /// is, any other over nothing, and nothing where it is transparent.
    static void flatten(std::span<lv_color32_t> colors) {
        for (lv_color32_t& color : colors) {
            if (color.alpha == LV_OPA_TRANSP || covers(color.alpha)) continue;
            color.blue = over(color.blue, 0, LV_OPA_COVER);
            color.green = over(color.green, 0, LV_OPA_COVER);
            color.red = over(color.red, 0, LV_OPA_COVER);
        }
    }

    /// The caller's own, which lasts until the task is rendered: a path is not copied.
    const void* source_;
    mutable std::optional<Picture> picture_;
    mutable bool opened_ = false;
    bool as_own_layer_ = false;
    lv_draw_image_dsc_t dsc_;
    lv_area_t area_;
};

}  // namespace

void lv_draw_image_dsc_init(lv_draw_image_dsc_t* dsc) {
    *dsc = {.opa = LV_OPA_COVER, .antialias = true};
}

void lv_draw_image(lv_layer_t* layer, const lv_draw_image_dsc_t* dsc, const lv_area_t* area) {
    if (dsc->opa == LV_OPA_TRANSP || is_empty(visible_part(layer, *area))) return;
    if (dsc->src) queue<ImageTask>(layer, *area, dsc->src, *dsc, *area);
}
