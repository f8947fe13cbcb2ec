#include "applications/services/gui/modules/progress_bar.h"

#include "applications/services/gui/widget_class.h"

struct ProgressBar : Widget {
    lv_obj_t* bar = widget_create(progress_bar_fill_lvgl_class, this);
};

constinit const lv_obj_class_t progress_bar_lvgl_class =
    widget_class<ProgressBar>({.name = "widget-progress-bar"});

constinit const lv_obj_class_t progress_bar_fill_lvgl_class = {
    .base_class = &lv_obj_class,
    .name = "widget-progress-bar-fill",
    .width_def = LV_PCT(0),
    .height_def = LV_PCT(100),
};

ProgressBar* progress_bar_alloc(Widget* parent) {
    return widget_create<ProgressBar>(progress_bar_lvgl_class, parent);
}

void progress_bar_free(ProgressBar* progress_bar) {
    widget_free(progress_bar);
}

Widget* progress_bar_get_base(ProgressBar* progress_bar) {
    return required(progress_bar);
}

void progress_bar_set_value(ProgressBar* progress_bar, int32_t value) {
    lv_obj_set_size(required(progress_bar)->bar, lv_pct(value), lv_pct(100));
}
