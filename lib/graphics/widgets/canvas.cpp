/*
 * An image whose pixels the program writes itself: one draw buffer is both the image's source and
 * the target of the drawing. Writers get it through a check that it exists and has a format that
 * can be drawn into, and mark the object for redraw afterwards. Drawing through a layer is
 * bracketed by the init and finish calls.
 */
#include "lib/graphics/render/task.h"
#include "lib/graphics/tree/node.h"

using namespace gfx;

namespace {

lv_canvas_t& canvas_of(lv_obj_t* obj) {
    return *reinterpret_cast<lv_canvas_t*>(obj);
}

lv_draw_buf_t& writable_buffer(lv_obj_t* obj) {
    lv_draw_buf_t* buffer = canvas_of(obj).draw_buf;
    LV_ASSERT_MSG(buffer && can_draw_into(lv_color_format_t(buffer->header.cf)),
                  "No buffer to draw into");
    return *buffer;
}

bool has_pixel(const lv_draw_buf_t& buffer, int32_t x, int32_t y) {
    return x >= 0 && x < buffer.header.w && y >= 0 && y < buffer.header.h;
}

}  // namespace

constinit const lv_obj_class_t lv_canvas_class = {
    .base_class = &lv_image_class,
    .name = "canvas",
    .instance_size = sizeof(lv_canvas_t),
};

lv_obj_t* lv_canvas_create(lv_obj_t* parent) {
    return create_and_init(lv_canvas_class, parent);
}

void lv_canvas_set_buffer(lv_obj_t* obj, void* buffer, int32_t width, int32_t height,
                          lv_color_format_t format) {
    // The descriptor lives in the canvas, so the image's pointer to it holds as long as the widget
    // does. The pixels stay in the caller's memory, which must last as long as they are shown.
    lv_draw_buf_t& own = canvas_of(obj).static_buf;
    // A bare pointer tells nothing of its size, so the largest is given: the caller must provide
    // enough rows for the format's stride.
    lv_draw_buf_init(&own, width, height, format, LV_STRIDE_AUTO, buffer, UINT32_MAX);
    lv_canvas_set_draw_buf(obj, &own);
}

void lv_canvas_set_draw_buf(lv_obj_t* obj, lv_draw_buf_t* buffer) {
    canvas_of(obj).draw_buf = buffer;
    lv_image_set_src(obj, buffer);
}

lv_draw_buf_t* lv_canvas_get_draw_buf(lv_obj_t* obj) {
    return canvas_of(obj).draw_buf;
}

void lv_canvas_set_px(lv_obj_t* obj, int32_t x, int32_t y, lv_color_t color, lv_opa_t opa) {
    const lv_draw_buf_t& buffer = writable_buffer(obj);
    // Pixels outside the buffer are ignored, so shapes may run over its edge.
    if (!has_pixel(buffer, x, y)) return;
    Surface(buffer, 0, 0).set(x, y, 1, lv_color_to_32(color, opa));
    lv_obj_invalidate(obj);
}

void lv_canvas_fill_bg(lv_obj_t* obj, lv_color_t color, lv_opa_t opa) {
    const lv_draw_buf_t& buffer = writable_buffer(obj);
    const Surface surface(buffer, 0, 0);
    for (int32_t y = 0; y < buffer.header.h; ++y) {
        surface.set(0, y, buffer.header.w, lv_color_to_32(color, opa));
    }
    lv_obj_invalidate(obj);
}

lv_color32_t lv_canvas_get_px(lv_obj_t* obj, int32_t x, int32_t y) {
    // Reading needs no format that can be drawn into, so the writers' check is passed by. Without
    // a buffer, or outside it, the result is transparent black.
    const lv_draw_buf_t* buffer = canvas_of(obj).draw_buf;
    lv_color32_t color{};
    if (buffer && has_pixel(*buffer, x, y)) {
        read_pixels({buffer->header, buffer->data_size, buffer->data}, x, y, {&color, 1});
    }
    return color;
}

void lv_canvas_init_layer(lv_obj_t* obj, lv_layer_t* layer) {
    *layer = make_layer(&writable_buffer(obj), 0, 0);
}

void lv_canvas_finish_layer(lv_obj_t* obj, lv_layer_t* layer) {
    // The layer's drawing must be rendered into the buffer before the object is shown again.
    render(layer);
    lv_obj_invalidate(obj);
}
