/*
 * Shows a picture from a path or from a copy of the caller's pixels. Both ways first call
 * `detach`, which lets go of the old source, so the widget holds one source at a time. A path that
 * gives no source is replaced by a built-in error picture.
 */
#include "applications/services/gui/modules/image.h"

#include <algorithm>
#include <cstring>

#include "applications/services/gui/widget_class.h"
#include "lib/builtin_assets/builtin_assets.h"

namespace {

// Indexed by `ImageColorFormat`, so the order must match. LVGL's RGB888 and ARGB8888 have blue
// first in memory, which is the BGR order of the public names.
constexpr lv_color_format_t kFormats[ImageColorFormatsCount] = {
    LV_COLOR_FORMAT_L8,
    LV_COLOR_FORMAT_AL88,
    LV_COLOR_FORMAT_RGB888,
    LV_COLOR_FORMAT_ARGB8888,
};

}  // namespace

struct Image : Widget {
    // The source goes first, as the LVGL image would otherwise still point at freed pixels.
    void detach() {
        lv_image_set_src(image, nullptr);
        raw_pixels.reset();
    }

    lv_obj_t* image = lv_image_create(this);
    // LVGL keeps a pointer to this descriptor, so it lives as long as the widget.
    lv_image_dsc_t raw_source{};
    daxo::Owned<void, lv_free> raw_pixels;
};

constinit const lv_obj_class_t image_lvgl_class = widget_class<Image>({
    .name = "widget-image",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

Image* image_alloc(Widget* parent) {
    return widget_create<Image>(image_lvgl_class, parent);
}

void image_free(Image* image) {
    widget_free(image);
}

Widget* image_get_base(Image* image) {
    return required(image);
}

bool image_set_source(Image* image, const char* file_path) {
    daxo_check(image && file_path);
    image->detach();
    // The library tells a descriptor from a path by the first byte.
    if (file_path[0] != LV_IMAGE_HEADER_MAGIC) lv_image_set_src(image->image, file_path);
    // `detach` has cleared the old source, so one found here can only be the new one.
    if (lv_image_get_src(image->image)) return true;
    lv_image_set_src(image->image, &I_load_error_9x9);
    return false;
}

bool image_set_source_no_cache(Image* image, const char* file_path) {
    // Otherwise a picture decoded earlier could be shown in place of the changed file.
    lv_image_cache_drop(required(file_path));
    return image_set_source(image, file_path);
}

void image_set_source_raw(Image* image, ImageColorFormat format, size_t width, size_t height,
                          const void* data, size_t data_size) {
    daxo_check(image && data && format < ImageColorFormatsCount);
    const size_t stride = width * lv_color_format_get_size(kFormats[format]);
    // The header holds these three in 16 bits. At 4 bytes a pixel, a width of 10 gives a stride of
    // 40, and 5 rows need exactly 200 bytes.
    daxo_check(std::max({width, height, stride}) <= UINT16_MAX && data_size == stride * height);

    image->detach();
    image->raw_pixels.reset(memcpy(lv_malloc(data_size), data, data_size));
    image->raw_source = {
        .header = {.magic = LV_IMAGE_HEADER_MAGIC,
                   .cf = kFormats[format],
                   .w = uint16_t(width),
                   .h = uint16_t(height),
                   .stride = uint16_t(stride)},
        .data_size = uint32_t(data_size),
        .data = static_cast<const uint8_t*>(image->raw_pixels.get()),
    };
    lv_image_set_src(image->image, &image->raw_source);
}

void image_set_opacity(Image* image, uint8_t opacity) {
    lv_obj_set_style_image_opa(required(image)->image, opacity, LV_PART_MAIN);
}
