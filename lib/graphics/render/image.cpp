#include <cstring>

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

class ImageTask : public lv_draw_task_t {
public:
    ImageTask(Picture picture, const lv_draw_image_dsc_t& dsc, const lv_area_t& area)
        : picture_(std::move(picture)), dsc_(dsc), area_(area) {}

    void render(const Surface& surface) const override {
        if (is_plain_copy(surface)) return copy(surface);
        std::array<lv_color32_t, Surface::kPiece> buffer;
        for (int32_t y = clip.y1; y <= clip.y2; ++y) {
            for (int32_t x = clip.x1; x <= clip.x2; x += Surface::kPiece) {
                const auto piece =
                    std::span(buffer).first(std::min(Surface::kPiece, clip.x2 - x + 1));
                fetch(x - area_.x1, y - area_.y1, piece);
                tint(piece);
                surface.blend(x, y, piece, dsc_.blend_mode);
            }
        }
    }

private:
    const lv_image_header_t& header() const { return picture_.image.header; }

    bool is_stretched() const { return width(area_) != header().w || height(area_) != header().h; }

    bool is_plain_copy(const Surface& surface) const {
        const lv_color_format_t format = lv_color_format_t(header().cf);
        return format == surface.format() &&
               (format == LV_COLOR_FORMAT_L8 || format == LV_COLOR_FORMAT_RGB888) &&
               dsc_.opa == LV_OPA_COVER && dsc_.recolor_opa == LV_OPA_TRANSP &&
               dsc_.blend_mode == LV_BLEND_MODE_NORMAL && !is_stretched();
    }

    void copy(const Surface& surface) const {
        const int32_t size = surface.pixel_size();
        for (int32_t y = clip.y1; y <= clip.y2; ++y) {
            const uint8_t* row = picture_.image.data + (y - area_.y1) * header().stride;
            memmove(surface.at(clip.x1, y), row + (clip.x1 - area_.x1) * size, width(clip) * size);
        }
    }

    void fetch(int32_t x, int32_t y, std::span<lv_color32_t> out) const {
        if (!is_stretched()) return read_pixels(picture_.image, x, y, out);
        const int32_t v = source_position(y, height(area_), header().h);
        for (lv_color32_t& color : out) {
            const int32_t u = source_position(x++, width(area_), header().w);
            color = dsc_.antialias ? interpolate(u, v) : pixel(u >> 8, v >> 8);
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
        read_pixels(picture_.image, std::clamp<int32_t>(x, 0, header().w - 1),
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
        if (dsc_.recolor_opa != LV_OPA_TRANSP) {
            for (lv_color32_t& color : colors) {
                color = mix(lv_color_to_32(dsc_.recolor, color.alpha), color, dsc_.recolor_opa);
            }
        }
        if (dsc_.opa != LV_OPA_COVER) {
            for (lv_color32_t& color : colors) color = faded(color, dsc_.opa);
        }
    }

    Picture picture_;
    lv_draw_image_dsc_t dsc_;
    lv_area_t area_;
};

}  // namespace

void lv_draw_image_dsc_init(lv_draw_image_dsc_t* dsc) {
    *dsc = {.opa = LV_OPA_COVER, .antialias = true};
}

void lv_draw_image(lv_layer_t* layer, const lv_draw_image_dsc_t* dsc, const lv_area_t* area) {
    if (dsc->opa == LV_OPA_TRANSP || is_empty(visible_part(layer, *area))) return;
    if (std::optional<Picture> picture = open_picture(dsc->src)) {
        queue<ImageTask>(layer, *area, std::move(*picture), *dsc, *area);
    }
}
