/// The time until or since an instant, by the RTC, as "MM:SS" or "HH:MM:SS".
#pragma once

#include <ctime>

#include "applications/services/gui/widget.h"

struct Countdown;

extern const lv_obj_class_t countdown_lvgl_class;

enum CountdownDirection : uint8_t {
    CountdownDirectionTimeLeft,
    CountdownDirectionTimeSince,
    CountdownDirectionMAX,
};

enum CountdownShowHour : uint8_t {
    CountdownShowHourAlways,
    CountdownShowHourWhenNonZero,
    CountdownShowHourMAX,
};

/// Called under the UI lock, every second for which no time is left.
using CountdownCallback = void (*)(void* context);

Countdown* countdown_alloc(Widget* parent);
void countdown_free(Countdown* countdown);
Widget* countdown_get_base(Countdown* countdown);

void countdown_set_callback(Countdown* countdown, CountdownCallback callback, void* context);
void countdown_set_text_color(Countdown* countdown, Color color);
void countdown_set_text_font(Countdown* countdown, const char* font_path);

/// `time` is in Unix seconds. The text changes at most once in each second of the RTC.
void countdown_begin(Countdown* countdown, time_t time, CountdownDirection direction,
                     CountdownShowHour hours);

/// The text stays.
void countdown_stop(Countdown* countdown);
