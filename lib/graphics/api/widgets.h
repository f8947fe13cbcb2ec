/// The built-in object classes: label, image, canvas, bar and QR code. A class derived from one
/// of them starts its instance with that one's struct.
#pragma once

#include <cstdint>

#include "lib/graphics/api/anim.h"
#include "lib/graphics/api/draw.h"
#include "lib/graphics/api/object.h"
#include "lib/graphics/api/types.h"

namespace gfx {
class Label;
}

// ---- Label: as large as its text unless it is given a size ----

/// What becomes of text that does not fit. The last three never wrap.
enum lv_label_long_mode_t {
    LV_LABEL_LONG_MODE_WRAP,
    LV_LABEL_LONG_MODE_DOTS,    ///< Wraps, and ends the last line that fits the height in "...".
    LV_LABEL_LONG_MODE_SCROLL,  ///< To and fro.
    LV_LABEL_LONG_MODE_SCROLL_CIRCULAR,  ///< Round and round, with a gap of three spaces.
    LV_LABEL_LONG_MODE_CLIP,
};

/// The gap in circular scrolling, in spaces.
inline constexpr int32_t LV_LABEL_WAIT_CHAR_COUNT = 3;

struct lv_label_t {
    LV_PRIVATE_FIELDS
    lv_obj_t obj;
    gfx::Label* label;
};

extern const lv_obj_class_t lv_label_class;

/// The text starts empty.
lv_obj_t* lv_label_create(lv_obj_t* parent);
/// Copies `text`. Null shows the present text anew.
void lv_label_set_text(lv_obj_t* obj, const char* text);
[[gnu::format(printf, 2, 3)]] void lv_label_set_text_fmt(lv_obj_t* obj, const char* format, ...);
/// Keeps `text`. In dots mode the label writes its dots into it, so it must be writable memory.
/// Call it again after the text has changed or moved.
void lv_label_set_text_static(lv_obj_t* obj, const char* text);
/// The whole text, also when dots shorten it.
const char* lv_label_get_text(const lv_obj_t* obj);
/// One scroll takes the `anim_duration` style (by default 40 pixels a second); the `anim` style
/// gives its delays and repeat count. Both are read when the mode, text or size changes, and on
/// LV_EVENT_STYLE_CHANGED.
void lv_label_set_long_mode(lv_obj_t* obj, lv_label_long_mode_t mode);
lv_label_long_mode_t lv_label_get_long_mode(const lv_obj_t* obj);
/// See LV_TEXT_FLAG_RECOLOR.
void lv_label_set_recolor(lv_obj_t* obj, bool enable);

// ---- Image: as large as its source unless it is given a size ----

/// Where the picture lies in the object's whole area, padding included.
enum lv_image_align_t : uint8_t {
    LV_IMAGE_ALIGN_DEFAULT,
    LV_IMAGE_ALIGN_TOP_LEFT,
    LV_IMAGE_ALIGN_TOP_MID,
    LV_IMAGE_ALIGN_TOP_RIGHT,
    LV_IMAGE_ALIGN_BOTTOM_LEFT,
    LV_IMAGE_ALIGN_BOTTOM_MID,
    LV_IMAGE_ALIGN_BOTTOM_RIGHT,
    LV_IMAGE_ALIGN_LEFT_MID,
    LV_IMAGE_ALIGN_RIGHT_MID,
    LV_IMAGE_ALIGN_CENTER,  ///< That of a new image.
    LV_IMAGE_ALIGN_STRETCH = 11,
};

struct lv_image_t {
    lv_obj_t obj;
    const void* src;
    int32_t w, h;
    lv_image_align_t align;
    bool antialias;
    bool owns_src;
};

extern const lv_obj_class_t lv_image_class;

lv_obj_t* lv_image_create(lv_obj_t* parent);
/// A path is copied and only its file's header read, unchecked: the file is decoded when the image
/// is drawn, and one that is damaged then draws nothing. A descriptor is kept. Null empties the
/// image and keeps its size. A file that cannot be opened changes nothing.
void lv_image_set_src(lv_obj_t* obj, const void* source);
const void* lv_image_get_src(lv_obj_t* obj);
int32_t lv_image_get_src_width(lv_obj_t* obj);
int32_t lv_image_get_src_height(lv_obj_t* obj);
void lv_image_set_inner_align(lv_obj_t* obj, lv_image_align_t align);
/// On by default. Off stretches by repeating pixels.
void lv_image_set_antialias(lv_obj_t* obj, bool enable);

// ---- Canvas: an image of a buffer that stays its owner's ----

struct lv_canvas_t {
    lv_image_t img;
    lv_draw_buf_t* draw_buf;
    lv_draw_buf_t static_buf;
};

extern const lv_obj_class_t lv_canvas_class;

lv_obj_t* lv_canvas_create(lv_obj_t* parent);
/// Rows without gaps, after the palette if the format has one.
void lv_canvas_set_buffer(lv_obj_t* obj, void* buffer, int32_t width, int32_t height,
                          lv_color_format_t format);
void lv_canvas_set_draw_buf(lv_obj_t* obj, lv_draw_buf_t* buffer);
lv_draw_buf_t* lv_canvas_get_draw_buf(lv_obj_t* obj);
/// These two overwrite pixels without blending, in the formats that can be drawn into, and
/// invalidate the canvas. A pixel outside the buffer is ignored.
void lv_canvas_set_px(lv_obj_t* obj, int32_t x, int32_t y, lv_color_t color, lv_opa_t opa);
void lv_canvas_fill_bg(lv_obj_t* obj, lv_color_t color, lv_opa_t opa);
lv_color32_t lv_canvas_get_px(lv_obj_t* obj, int32_t x, int32_t y);
/// Opens a layer on the buffer, with (0, 0) at its top left corner.
void lv_canvas_init_layer(lv_obj_t* obj, lv_layer_t* layer);
/// Renders what was queued on the layer and invalidates the canvas.
void lv_canvas_finish_layer(lv_obj_t* obj, lv_layer_t* layer);

// ---- Bar: LV_PART_INDICATOR fills the area inside the padding, rightwards or, in a bar that is
// taller than wide, upwards ----

struct lv_bar_t {
    lv_obj_t obj;
    int32_t min_value, max_value;
    int32_t cur_value;
    int32_t shown_value;
};

extern const lv_obj_class_t lv_bar_class;

/// The range starts as 0 to 100.
lv_obj_t* lv_bar_create(lv_obj_t* parent);
void lv_bar_set_range(lv_obj_t* obj, int32_t min, int32_t max);
/// Clamped to the range. An animation takes the `anim_duration` style.
void lv_bar_set_value(lv_obj_t* obj, int32_t value, lv_anim_enable_t animate);
int32_t lv_bar_get_value(const lv_obj_t* obj);
int32_t lv_bar_get_min_value(const lv_obj_t* obj);
int32_t lv_bar_get_max_value(const lv_obj_t* obj);

// ---- QR code: black on white. The quiet zone around it is the parent's to give ----

struct lv_qrcode_t {
    LV_PRIVATE_FIELDS
    lv_canvas_t canvas;
    lv_color_t dark_color, light_color;
};

extern const lv_obj_class_t lv_qrcode_class;

lv_obj_t* lv_qrcode_create(lv_obj_t* parent);
/// The side in pixels. This and the colours take effect with the next lv_qrcode_update().
void lv_qrcode_set_size(lv_obj_t* obj, int32_t size);
void lv_qrcode_set_dark_color(lv_obj_t* obj, lv_color_t color);
void lv_qrcode_set_light_color(lv_obj_t* obj, lv_color_t color);
/// Fails when the data fit no symbol that has at least one pixel for each module.
lv_result_t lv_qrcode_update(lv_obj_t* obj, const void* data, uint32_t size);
