/*
 * Draws into an RGB888 buffer in two ways: pixels and lines go straight to memory, while
 * rectangles are queued on an LVGL layer. The outermost begin opens the layer and the outermost
 * end renders it, with `draw_nested` counting the depth between them. Colours and line width are
 * plain state, read by each drawing call as it is made.
 */
#include "applications/services/gui/modules/canvas.h"

#include <cstdlib>

#include "applications/services/gui/widget_class.h"

struct Canvas : Widget {
    // Clips for single pixels and for lines, whose points may lie outside. Without the test the
    // write would land beyond the buffer.
    void set_pixel(int32_t x, int32_t y, lv_color_t color) {
        if (x < 0 || x >= draw_buf->header.w || y < 0 || y >= draw_buf->header.h) return;
        // The library's own setter would invalidate the canvas for every pixel.
        *static_cast<lv_color_t*>(lv_draw_buf_goto_xy(draw_buf, x, y)) = color;
    }

    lv_obj_t* canvas = lv_canvas_create(this);
    daxo::Owned<lv_draw_buf_t, lv_draw_buf_destroy> draw_buf;
    lv_color_t fill_color = lv_color_white();
    lv_color_t line_color = lv_color_white();
    int32_t line_width = 1;
    // In use only while `draw_nested` is above 0.
    lv_layer_t layer{};
    size_t draw_nested = 0;
};

constinit const lv_obj_class_t canvas_lvgl_class = widget_class<Canvas>({
    .name = "widget-canvas",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

Canvas* canvas_alloc(Widget* parent, int32_t width, int32_t height) {
    daxo_check(width > 0 && height > 0);
    auto* canvas = widget_create<Canvas>(canvas_lvgl_class, parent);
    // The format must match `set_pixel`, which stores an `lv_color_t` of 3 bytes per pixel.
    canvas->draw_buf.reset(
        required(lv_draw_buf_create(width, height, LV_COLOR_FORMAT_RGB888, LV_STRIDE_AUTO)));
    lv_canvas_set_draw_buf(canvas->canvas, canvas->draw_buf);
    return canvas;
}

void canvas_free(Canvas* canvas) {
    widget_free(canvas);
}

Widget* canvas_get_base(Canvas* canvas) {
    return required(canvas);
}

void canvas_draw_begin(Canvas* canvas) {
    // Two nested pairs count 1, 2, 1, 0, and only the first begin and the last end touch the
    // layer. A helper can thus wrap its own drawing in a pair.
    if (required(canvas)->draw_nested++ > 0) return;
    // LVGL's drawing code asks which display is being refreshed, and outside a refresh there is
    // none.
    lv_refr_set_disp_refreshing(lv_obj_get_display(canvas));
    lv_canvas_init_layer(canvas->canvas, &canvas->layer);
}

void canvas_draw_end(Canvas* canvas) {
    daxo_check(canvas && canvas->draw_nested > 0);
    if (--canvas->draw_nested > 0) return;
    // The queued rectangles are rendered here, so the display is unset only afterwards.
    lv_canvas_finish_layer(canvas->canvas, &canvas->layer);
    lv_refr_set_disp_refreshing(nullptr);
}

void canvas_set_fill_color(Canvas* canvas, Color color) {
    required(canvas)->fill_color = to_lv_color(color);
}

void canvas_set_line_color(Canvas* canvas, Color color) {
    required(canvas)->line_color = to_lv_color(color);
}

void canvas_set_line_width(Canvas* canvas, int32_t width) {
    required(canvas)->line_width = width;
}

void canvas_clear(Canvas* canvas) {
    lv_draw_buf_clear(required(canvas)->draw_buf, nullptr);
}

void canvas_fill(Canvas* canvas) {
    daxo_check(canvas);
    lv_canvas_fill_bg(canvas->canvas, canvas->fill_color, LV_OPA_COVER);
}

void canvas_draw_pixel(Canvas* canvas, int32_t x, int32_t y, Color color) {
    required(canvas)->set_pixel(x, y, to_lv_color(color));
}

void canvas_draw_line(Canvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    daxo_check(canvas);
    // Bresenham's line for all directions, with `dy` kept negative. From (0, 0) to (3, 1) the
    // error starts at 3 - 1 = 2, and the points are (0, 0), (1, 0), (2, 1) and (3, 1). The deltas
    // have 64 bits because the distance between two `int32_t` values may not fit in 32.
    const int64_t dx = std::abs(int64_t{x2} - x1);
    const int64_t dy = -std::abs(int64_t{y2} - y1);
    const int32_t step_x = x1 < x2 ? 1 : -1;
    const int32_t step_y = y1 < y2 ? 1 : -1;

    int64_t error = dx + dy;
    for (int32_t x = x1, y = y1;;) {
        canvas->set_pixel(x, y, canvas->line_color);
        // Tested after the pixel is set, so a line with equal ends is one pixel.
        if (x == x2 && y == y2) return;
        // Read once for both tests, as the first changes `error`. When both hold, the step is
        // diagonal.
        const int64_t doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += step_x;
        }
        if (doubled <= dx) {
            error += dx;
            y += step_y;
        }
    }
}

void canvas_draw_rect(Canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                      bool fill) {
    daxo_check(canvas && canvas->draw_nested > 0);
    const lv_draw_rect_dsc_t rect{
        .bg_opa = fill ? LV_OPA_COVER : LV_OPA_TRANSP,
        .bg_color = canvas->fill_color,
        .border_color = canvas->line_color,
        .border_width = canvas->line_width,
        .border_opa = LV_OPA_COVER,
        .border_side = LV_BORDER_SIDE_FULL,
    };
    // LVGL areas include both corners: x 2 and width 4 cover columns 2 to 5.
    const lv_area_t area{x, y, x + width - 1, y + height - 1};
    lv_draw_rect(&canvas->layer, &rect, &area);
}
