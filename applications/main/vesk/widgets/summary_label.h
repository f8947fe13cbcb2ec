/// "Well done!", and the number of cycles in turn with it.
#pragma once

#include "applications/services/gui/widget.h"

struct SummaryLabel;

extern const lv_obj_class_t summary_label_lvgl_class;

SummaryLabel* summary_label_alloc(Widget* parent);
void summary_label_free(SummaryLabel* label);
Widget* summary_label_get_base(SummaryLabel* label);

/// Shows "n/n" in place of the message.
void summary_label_set_cycles_count(SummaryLabel* label, uint32_t cycles_count);

/// Fades from the one of the two that is shown to the other.
void summary_label_switch_display(SummaryLabel* label);
