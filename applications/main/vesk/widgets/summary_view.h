/// A bar with a segment for each cycle, ten at most, which light up one after the other.
#pragma once

#include "applications/services/gui/widget.h"

struct SummaryView;

extern const lv_obj_class_t summary_view_lvgl_class;

/// Called when the last segment is lit, on the GUI thread and under the UI lock.
using SummaryViewCallback = void (*)(void* context);

SummaryView* summary_view_alloc(Widget* parent);
void summary_view_free(SummaryView* view);
Widget* summary_view_get_base(SummaryView* view);

/// Once, on a new view; starts the sequence. No cycles stop the system.
void summary_view_set_cycles_count(SummaryView* view, uint32_t cycles_count);

void summary_view_set_completed_callback(SummaryView* view, SummaryViewCallback callback,
                                         void* context);
