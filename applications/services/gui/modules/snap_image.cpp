#include "applications/services/gui/modules/snap_image.h"

#include <algorithm>
#include <span>
#include <vector>

#include "applications/services/gui/widget_class.h"

namespace {

constexpr uint8_t kStrengthPerBlurPass = 127;

/// What lies beyond the edges counts as black.
void blur(std::span<lv_color_t> pixels, int width, int height) {
    const std::vector<lv_color_t> sharp(pixels.begin(), pixels.end());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned red = 0, green = 0, blue = 0;
            for (int row = std::max(y - 1, 0); row < std::min(y + 2, height); ++row) {
                for (int column = std::max(x - 1, 0); column < std::min(x + 2, width); ++column) {
                    const lv_color_t near = sharp[row * width + column];
                    red += near.red;
                    green += near.green;
                    blue += near.blue;
                }
            }
            pixels[y * width + x] = lv_color_make(red / 9, green / 9, blue / 9);
        }
    }
}

}  // namespace

struct SnapImage : Widget {
    SnapImage() { lv_canvas_set_buffer(canvas, bytes.data(), width(), height(), format()); }

    int32_t width() const { return lv_display_get_horizontal_resolution(display); }
    int32_t height() const { return lv_display_get_vertical_resolution(display); }
    lv_color_format_t format() const { return lv_display_get_color_format(display); }

    void capture() {
        std::copy_n(lv_display_get_buf_active(display)->data, bytes.size(), bytes.data());
        if (strength[SnapImageEffectBlur] > 0 || strength[SnapImageEffectDim] > 0) apply_effects();
        lv_obj_invalidate(canvas);
    }

    void apply_effects() {
        daxo_check(format() == LV_COLOR_FORMAT_RGB888);
        const std::span pixels{reinterpret_cast<lv_color_t*>(bytes.data()),
                               bytes.size() / sizeof(lv_color_t)};
        for (int pass = 0; pass < strength[SnapImageEffectBlur] / kStrengthPerBlurPass; ++pass) {
            blur(pixels, width(), height());
        }
        for (lv_color_t& pixel : pixels)
            pixel = lv_color_darken(pixel, strength[SnapImageEffectDim]);
    }

    lv_display_t* display = lv_obj_get_display(this);
    lv_obj_t* canvas = lv_canvas_create(this);
    std::vector<uint8_t> bytes = std::vector<uint8_t>(lv_display_get_draw_buf_size(display));
    uint8_t strength[SnapImageEffectMax] = {};
};

constinit const lv_obj_class_t snap_image_lvgl_class = widget_class<SnapImage>({
    .name = "widget-snap-image",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

SnapImage* snap_image_alloc(Widget* parent) {
    return widget_create<SnapImage>(snap_image_lvgl_class, parent);
}

void snap_image_free(SnapImage* snap) {
    widget_free(snap);
}

Widget* snap_image_get_base(SnapImage* snap) {
    return required(snap);
}

void snap_image_set_effect(SnapImage* snap, SnapImageEffect effect, uint8_t strength) {
    daxo_check(effect < SnapImageEffectMax);
    required(snap)->strength[effect] = strength;
}

void snap_image_capture_display(SnapImage* snap) {
    required(snap)->capture();
}
