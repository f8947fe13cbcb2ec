/*
 * Small LVGL helpers that the widgets share: some create styled objects, others change one
 * property of an object. The `apply_` functions have the signature of an LVGL animation callback,
 * so they can be passed to an animation directly, with the object as its `var`.
 */
#include "applications/main/vesk/widgets/drawing.h"

// Sets the two colours but not the direction, which `make_panel` has to set for the second colour
// to show.
void set_gradient(lv_obj_t* obj, const Gradient& gradient) {
    lv_obj_set_style_bg_color(obj, gradient.from, LV_PART_MAIN);
    lv_obj_set_style_bg_grad_color(obj, gradient.to, LV_PART_MAIN);
}

lv_obj_t* make_panel(lv_obj_t* parent, int32_t width, int32_t height, lv_grad_dir_t direction,
                     const Gradient& gradient) {
    lv_obj_t* panel = lv_obj_create(parent);
    // LVGL objects can scroll by default.
    lv_obj_remove_flag(panel, LV_OBJ_FLAG_SCROLLABLE);
    lv_obj_set_size(panel, width, height);
    lv_obj_set_style_bg_opa(panel, LV_OPA_COVER, LV_PART_MAIN);
    lv_obj_set_style_bg_grad_dir(panel, direction, LV_PART_MAIN);
    set_gradient(panel, gradient);
    return panel;
}

lv_obj_t* make_shade(lv_obj_t* parent, const Gradient& gradient) {
    lv_obj_t* shade = make_panel(parent, lv_pct(100), lv_pct(100), LV_GRAD_DIR_HOR, gradient);
    // Multiplying leaves what is behind white unchanged and turns what is behind black to black; a
    // mid grey roughly halves it.
    lv_obj_set_style_blend_mode(shade, LV_BLEND_MODE_MULTIPLY, LV_PART_MAIN);
    return shade;
}

lv_obj_t* make_white_label(lv_obj_t* parent, const char* text) {
    lv_obj_t* label = lv_label_create(parent);
    // LVGL copies the text, so the caller's buffer may go away.
    lv_label_set_text(label, text);
    lv_obj_set_style_text_color(label, lv_color_white(), LV_PART_MAIN);
    return label;
}

void apply_x(void* obj, int32_t x) {
    lv_obj_set_x(static_cast<lv_obj_t*>(obj), x);
}

void apply_y(void* obj, int32_t y) {
    lv_obj_set_y(static_cast<lv_obj_t*>(obj), y);
}

// Fades the object together with its children. The value is cut to 8 bits, so it must stay within
// 0 to 255: 256 would become 0.
void apply_opacity(void* obj, int32_t opacity) {
    lv_obj_set_style_opa(static_cast<lv_obj_t*>(obj), lv_opa_t(opacity), LV_PART_MAIN);
}

// Fades the background alone; text and children keep their opacity.
void apply_background_opacity(void* obj, int32_t opacity) {
    lv_obj_set_style_bg_opa(static_cast<lv_obj_t*>(obj), lv_opa_t(opacity), LV_PART_MAIN);
}
