/// A bar for each work and rest phase of a run, coloured as far as the run has come.
#pragma once

#include "applications/services/gui/widget.h"

struct ProgressView;

extern const lv_obj_class_t progress_view_lvgl_class;

ProgressView* progress_view_alloc(Widget* parent);
void progress_view_free(ProgressView* view);
Widget* progress_view_get_base(ProgressView* view);

/// Once, on a new view. `interval_idx` is the phase that has just ended; even ones are work. That
/// phase fills up, or with `wait_next` the following one blinks. No cycles stop the system.
void progress_view_set_progress(ProgressView* view, uint32_t interval_idx, uint32_t cycles_count,
                                bool wait_next);
