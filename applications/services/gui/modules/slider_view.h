/// A value between two ends, moved in steps by Up and Down: a bar, the value with "<" and ">"
/// beside it, and an image for the level that the value has reached.
///
/// All calls are made under the UI lock; a null view stops the system.
#pragma once

#include "applications/services/gui/widget.h"

struct SliderView;

extern const lv_obj_class_t slider_view_lvgl_class;
extern const lv_obj_class_t slider_view_bar_lvgl_class;
extern const lv_obj_class_t slider_view_text_lvgl_class;

/// The new value, after every step, also one that the range has kept from changing. GUI thread.
using SliderViewCallback = void (*)(int32_t value, void* context);

SliderView* slider_view_alloc(Widget* parent);
void slider_view_free(SliderView* view);
Widget* slider_view_get_base(SliderView* view);

/// `max` below `min` stops the system. The value is kept within the range.
void slider_view_set_range(SliderView* view, int32_t min, int32_t max);
/// Above 0.
void slider_view_set_step(SliderView* view, int32_t step);
/// Kept within the range; the callback is not called.
void slider_view_set_value(SliderView* view, int32_t value);
/// Shown after the value; null for none.
void slider_view_set_suffix(SliderView* view, const char* suffix);
/// Shown while the value is at least `level`; the first added that qualifies wins, so add them
/// from the highest level down.
void slider_view_add_level_image(SliderView* view, int32_t level, const char* path);
/// The filled part of the bar runs from `start` to `end`.
void slider_view_set_bar_gradient(SliderView* view, Color start, Color end);
void slider_view_set_callback(SliderView* view, SliderViewCallback callback, void* context);
