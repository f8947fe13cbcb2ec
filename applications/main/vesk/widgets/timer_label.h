/// The time left, which takes on a colour and blinks in the last seconds. 40 pixels wide.
#pragma once

#include "applications/services/gui/widget.h"

struct TimerLabel;

extern const lv_obj_class_t timer_label_lvgl_class;

struct TimerLabelPreset {
    struct {
        Color base;
        Color blink;
    } countdown_colors;
};

TimerLabel* timer_label_alloc(Widget* parent);
void timer_label_free(TimerLabel* label);
Widget* timer_label_get_base(TimerLabel* label);

/// Once a second: 4 fades to the base colour, and each of 3 to 0 blinks once.
void timer_label_set_time(TimerLabel* label, uint32_t time_s);

/// Copies the colours.
void timer_label_set_preset(TimerLabel* label, const TimerLabelPreset* preset);

/// The backdrop darkens the picture behind the text. It is off at first.
void timer_label_enable_background(TimerLabel* label, bool enable);

/// Bring the text and the backdrop in or take them out, unless they are so already.
void timer_label_show(TimerLabel* label, bool enable_animation);
void timer_label_hide(TimerLabel* label, bool enable_animation);
