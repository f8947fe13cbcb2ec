/// Sliding a widget into its place. Under the UI lock; the movement ends with the widget.
#pragma once

#include "applications/services/gui/widget.h"

/// Slows down towards the end.
void animate_pos_x(Widget* widget, int32_t from, int32_t to, uint32_t time_ms);

/// Overshoots, and settles.
void animate_pos_y(Widget* widget, int32_t from, int32_t to, uint32_t time_ms);
