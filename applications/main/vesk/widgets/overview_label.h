/// The lengths of work and rest, side by side. Each lights up once, within 2250 ms in all.
#pragma once

#include "applications/services/gui/widget.h"

struct OverviewLabel;

extern const lv_obj_class_t overview_label_lvgl_class;

OverviewLabel* overview_label_alloc(Widget* parent);
void overview_label_free(OverviewLabel* label);
Widget* overview_label_get_base(OverviewLabel* label);

void overview_label_set_intervals(OverviewLabel* label, uint32_t work_time_mn,
                                  uint32_t rest_time_mn);
