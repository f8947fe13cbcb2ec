/// A picture from a file or from memory, at its own size.
#pragma once

#include <cstddef>

#include "applications/services/gui/widget.h"

struct Image;

extern const lv_obj_class_t image_lvgl_class;

enum ImageColorFormat : uint8_t {
    ImageColorFormatL8,
    ImageColorFormatLA88,
    ImageColorFormatBGR888,
    ImageColorFormatBGRA8888,
    ImageColorFormatsCount,
};

Image* image_alloc(Widget* parent);
void image_free(Image* image);
Widget* image_get_base(Image* image);

/// An ".image" or PNG file. One that cannot be loaded gives false, and shows as a crossed box.
bool image_set_source(Image* image, const char* file_path);

/// The same, for a file that may have changed since it was last shown.
bool image_set_source_no_cache(Image* image, const char* file_path);

/// Copies the pixels, whose rows have no gaps. `data_size` must be exactly theirs.
void image_set_source_raw(Image* image, ImageColorFormat format, size_t width, size_t height,
                          const void* data, size_t data_size);

void image_set_opacity(Image* image, uint8_t opacity);
