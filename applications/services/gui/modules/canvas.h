/// Pixels to draw on. A frame is begin, clear, the drawing calls, end.
#pragma once

#include "applications/services/gui/widget.h"

struct Canvas;

extern const lv_obj_class_t canvas_lvgl_class;

/// The canvas starts black, and draws in white with a line width of 1.
Canvas* canvas_alloc(Widget* parent, int32_t width, int32_t height);
void canvas_free(Canvas* canvas);
Widget* canvas_get_base(Canvas* canvas);

/// These nest. The outermost end draws the rectangles and has the canvas shown.
void canvas_draw_begin(Canvas* canvas);
void canvas_draw_end(Canvas* canvas);

/// The colours' alpha plays no part.
void canvas_set_fill_color(Canvas* canvas, Color color);
void canvas_set_line_color(Canvas* canvas, Color color);

/// For the borders of rectangles only.
void canvas_set_line_width(Canvas* canvas, int32_t width);

/// The whole canvas, in black or in the fill colour.
void canvas_clear(Canvas* canvas);
void canvas_fill(Canvas* canvas);

/// Pixels outside the canvas are left out. A line includes both its ends.
void canvas_draw_pixel(Canvas* canvas, int32_t x, int32_t y, Color color);
void canvas_draw_line(Canvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

/// Only between begin and end. It is drawn at the end, so it covers the frame's pixels and lines.
void canvas_draw_rect(Canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                      bool fill);
