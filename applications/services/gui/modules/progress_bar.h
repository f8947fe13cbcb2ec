/// A track that fills from the left. It is as large as its parent until it is given a size.
#pragma once

#include "applications/services/gui/widget.h"

struct ProgressBar;

extern const lv_obj_class_t progress_bar_lvgl_class;
extern const lv_obj_class_t progress_bar_fill_lvgl_class;

ProgressBar* progress_bar_alloc(Widget* parent);
void progress_bar_free(ProgressBar* progress_bar);
Widget* progress_bar_get_base(ProgressBar* progress_bar);

/// In per cent.
void progress_bar_set_value(ProgressBar* progress_bar, int32_t value);
