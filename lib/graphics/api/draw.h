/// Drawing on a layer: from a draw event's handler, or between lv_canvas_init_layer() and
/// lv_canvas_finish_layer(). Each call queues a task for the render thread.
#pragma once

#include <cstdint>

#include "lib/graphics/api/color.h"
#include "lib/graphics/api/font.h"
#include "lib/graphics/api/geometry.h"
#include "lib/graphics/api/image.h"
#include "lib/graphics/api/types.h"

struct _lv_layer_t {
    lv_draw_buf_t* draw_buf;
    lv_area_t buf_area;  ///< Where the buffer lies on the screen.
    lv_color_format_t color_format;
    lv_area_t _clip_area;            ///< Nothing is drawn outside.
    lv_draw_task_t* draw_task_head;  ///< Null when nothing waits to be rendered.
    lv_draw_task_t* draw_task_tail;
    uint32_t draw_task_count;
    bool _rendered;  ///< Tasks have been rendered into the buffer since the layer was made.
};

inline constexpr int32_t LV_RADIUS_CIRCLE = 0x7FFF;

enum lv_grad_dir_t { LV_GRAD_DIR_NONE, LV_GRAD_DIR_VER, LV_GRAD_DIR_HOR };

struct lv_grad_stop_t {
    lv_color_t color;
    lv_opa_t opa;
    uint8_t frac;  ///< Position, 0 to 255.
};

struct lv_grad_dsc_t {
    lv_grad_stop_t stops[2];
    uint8_t stops_count;
    lv_grad_dir_t dir;
};

using lv_border_side_t = uint8_t;
inline constexpr lv_border_side_t LV_BORDER_SIDE_NONE = 0;
inline constexpr lv_border_side_t LV_BORDER_SIDE_BOTTOM = 1;
inline constexpr lv_border_side_t LV_BORDER_SIDE_TOP = 2;
inline constexpr lv_border_side_t LV_BORDER_SIDE_LEFT = 4;
inline constexpr lv_border_side_t LV_BORDER_SIDE_RIGHT = 8;
inline constexpr lv_border_side_t LV_BORDER_SIDE_FULL = 15;

struct lv_draw_rect_dsc_t {
    int32_t radius;
    lv_opa_t bg_opa;
    lv_color_t bg_color;
    lv_grad_dsc_t bg_grad;  ///< With a direction, it stands in place of `bg_color`.
    lv_color_t border_color;
    int32_t border_width;
    lv_opa_t border_opa;
    lv_border_side_t border_side;
};

/// Opaque white; a black border of width 0; opaque stops at 0 and 255, without a direction.
void lv_draw_rect_dsc_init(lv_draw_rect_dsc_t* dsc);
void lv_draw_rect(lv_layer_t* layer, const lv_draw_rect_dsc_t* dsc, const lv_area_t* area);

struct lv_draw_line_dsc_t {
    lv_point_t p1, p2;
    lv_color_t color;
    int32_t width;
    lv_opa_t opa;
};

/// Opaque black, one pixel wide.
void lv_draw_line_dsc_init(lv_draw_line_dsc_t* dsc);
/// Anti-aliased. The end with the greater coordinate is left out.
void lv_draw_line(lv_layer_t* layer, const lv_draw_line_dsc_t* dsc);

struct lv_draw_label_dsc_t {
    const char* text;  ///< Must last until the layer is rendered, unless `text_local` is set.
    const lv_font_t* font;
    lv_color_t color;
    lv_opa_t opa;
    int32_t line_space;
    int32_t letter_space;
    int32_t ofs_x, ofs_y;
    lv_text_align_t align;
    lv_text_flag_t flag;
    bool text_local;
};

/// Opaque black in the default font.
void lv_draw_label_dsc_init(lv_draw_label_dsc_t* dsc);
void lv_draw_label(lv_layer_t* layer, const lv_draw_label_dsc_t* dsc, const lv_area_t* area);

struct lv_draw_image_dsc_t {
    const void* src;  ///< A path, or pixels in memory, that lasts until the layer is rendered.
    lv_color_t recolor;
    lv_opa_t recolor_opa;
    lv_opa_t opa;
    lv_blend_mode_t blend_mode;
    bool antialias;  ///< Interpolate when stretching.
};

void lv_draw_image_dsc_init(lv_draw_image_dsc_t* dsc);
/// Stretches the image to `area` if their sizes differ.
void lv_draw_image(lv_layer_t* layer, const lv_draw_image_dsc_t* dsc, const lv_area_t* area);
