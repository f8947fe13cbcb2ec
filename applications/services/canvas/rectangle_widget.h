/// A rectangle with a fill, a border and round corners. Everything here needs the UI lock.
#pragma once

#include "applications/services/gui/widget.h"

struct RectangleWidget;

extern const lv_obj_class_t rectangle_widget_lvgl_class;

enum RectangleWidgetBackgroundType : uint8_t {
    RectangleWidgetBackgroundNone,
    RectangleWidgetBackgroundSolid,
    RectangleWidgetBackgroundGradientH,
    RectangleWidgetBackgroundGradientV,
};

RectangleWidget* rectangle_widget_alloc(Widget* parent);
void rectangle_widget_free(RectangleWidget* instance);
Widget* rectangle_widget_get_base(RectangleWidget* instance);

void rectangle_widget_set_size(RectangleWidget* instance, int32_t width, int32_t height,
                               int8_t radius);

/// `color_end` is for the gradients.
void rectangle_widget_set_background(RectangleWidget* instance, RectangleWidgetBackgroundType type,
                                     Color color_start, Color color_end);

void rectangle_widget_set_border(RectangleWidget* instance, int8_t width, Color color);
