#include "applications/services/canvas/rectangle_widget.h"

#include "applications/services/gui/widget_class.h"

namespace {

/// By `RectangleWidgetBackgroundType`.
constexpr lv_grad_dir_t kDirections[] = {LV_GRAD_DIR_NONE, LV_GRAD_DIR_NONE, LV_GRAD_DIR_HOR,
                                         LV_GRAD_DIR_VER};

}  // namespace

struct RectangleWidget : Widget {};

constinit const lv_obj_class_t rectangle_widget_lvgl_class = widget_class<RectangleWidget>({
    .name = "widget-rectangle",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

RectangleWidget* rectangle_widget_alloc(Widget* parent) {
    return widget_create<RectangleWidget>(rectangle_widget_lvgl_class, parent);
}

void rectangle_widget_free(RectangleWidget* instance) {
    widget_free(instance);
}

Widget* rectangle_widget_get_base(RectangleWidget* instance) {
    return required(instance);
}

void rectangle_widget_set_size(RectangleWidget* instance, int32_t width, int32_t height,
                               int8_t radius) {
    widget_set_size(instance, width, height);
    lv_obj_set_style_radius(instance, radius, LV_PART_MAIN);
}

void rectangle_widget_set_background(RectangleWidget* instance, RectangleWidgetBackgroundType type,
                                     Color color_start, Color color_end) {
    daxo_check(instance && type < std::size(kDirections));
    const bool is_gradient = kDirections[type] != LV_GRAD_DIR_NONE;
    const lv_opa_t flat_opacity = type == RectangleWidgetBackgroundSolid ? color_start.a : 0;

    // Every property every time, so that nothing of an earlier fill remains.
    lv_obj_set_style_bg_opa(instance, is_gradient ? UINT8_MAX : flat_opacity, LV_PART_MAIN);
    lv_obj_set_style_bg_color(instance, to_lv_color(color_start), LV_PART_MAIN);
    lv_obj_set_style_bg_main_opa(instance, is_gradient ? color_start.a : UINT8_MAX, LV_PART_MAIN);
    lv_obj_set_style_bg_grad_dir(instance, kDirections[type], LV_PART_MAIN);
    lv_obj_set_style_bg_grad_color(instance, to_lv_color(color_end), LV_PART_MAIN);
    lv_obj_set_style_bg_grad_opa(instance, color_end.a, LV_PART_MAIN);
}

void rectangle_widget_set_border(RectangleWidget* instance, int8_t width, Color color) {
    lv_obj_set_style_border_width(required(instance), width, LV_PART_MAIN);
    lv_obj_set_style_border_color(instance, to_lv_color(color), LV_PART_MAIN);
    lv_obj_set_style_border_opa(instance, color.a, LV_PART_MAIN);
}
