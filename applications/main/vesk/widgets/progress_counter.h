/// "2/4", with the first number rolling up from the one before.
#pragma once

#include "applications/services/gui/widget.h"

struct ProgressCounter;

extern const lv_obj_class_t progress_counter_lvgl_class;

ProgressCounter* progress_counter_alloc(Widget* parent);
void progress_counter_free(ProgressCounter* counter);
Widget* progress_counter_get_base(ProgressCounter* counter);

/// A `done` of 0 stops the system.
void progress_counter_set_values(ProgressCounter* counter, uint32_t done, uint32_t total);
