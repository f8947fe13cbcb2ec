/*
 * Shows the time left until a timestamp, or the time since it, on a label. Each poll works the
 * value out anew from the clock instead of counting down, so late polls add no drift. The timer
 * runs from begin to stop, and `last_update_time` lets a refresh through only when the clock's
 * second has changed.
 */
#include "applications/services/gui/modules/countdown.h"

#include <utility>

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/widget_class.h"
#include "lib/daxo/bind.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

// Bounds how late a new second shows. The other polls within that second return early.
constexpr daxo::Milliseconds kPollPeriod = 100ms;

/// Not below 0. The timestamp may come from a peer, and be as far away as it likes.
int64_t seconds_between(int64_t from, int64_t to) {
    if (to <= from) return 0;
    int64_t seconds;
    // From INT64_MIN to 0 is one more than INT64_MAX, and is capped to it.
    return __builtin_sub_overflow(to, from, &seconds) ? INT64_MAX : seconds;
}

}  // namespace

struct Countdown : Widget {
    Countdown() {
        lv_obj_remove_flag(this, LV_OBJ_FLAG_SCROLLABLE);
        // There is no timestamp to show before `countdown_begin`.
        lv_timer_pause(timer);
    }

    void refresh() {
        const time_t now = daxo_hal_rtc_get_timestamp();
        // Stores the new time and compares the old one in one step. Any difference counts, so a
        // clock that is set back also refreshes the label.
        if (std::exchange(last_update_time, now) == now) return;

        const bool counts_down = direction == CountdownDirectionTimeLeft;
        const int64_t total =
            counts_down ? seconds_between(now, timestamp) : seconds_between(timestamp, now);
        show(total);
        // After the label shows zero. At or past the end this runs again with each new second,
        // until `countdown_stop` pauses the timer.
        if (counts_down && total == 0 && callback) callback();
    }

    void show(int64_t total) {
        // Hours do not wrap into days: 90061 seconds show as 25:01:01. When hours are optional,
        // 3599 shows as 59:59 and 3600 as 01:00:00.
        const long long hours = total / 3600;
        const int minutes = total / 60 % 60;
        const int seconds = total % 60;
        if (hours > 0 || show_hours == CountdownShowHourAlways) {
            lv_label_set_text_fmt(label, "%02lld:%02d:%02d", hours, minutes, seconds);
        } else {
            lv_label_set_text_fmt(label, "%02d:%02d", minutes, seconds);
        }
    }

    lv_obj_t* label = lv_label_create(this);
    OwnedTimer timer = make_timer<&Countdown::refresh>(this, kPollPeriod);
    Font font;
    time_t timestamp = 0;
    time_t last_update_time = -1;
    CountdownDirection direction = CountdownDirectionTimeLeft;
    CountdownShowHour show_hours = CountdownShowHourAlways;
    daxo::Callback<void()> callback;
};

constinit const lv_obj_class_t countdown_lvgl_class = widget_class<Countdown>({
    .name = "widget-countdown",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .theme_inheritable = true,
});

Countdown* countdown_alloc(Widget* parent) {
    return widget_create<Countdown>(countdown_lvgl_class, parent);
}

void countdown_free(Countdown* countdown) {
    widget_free(countdown);
}

Widget* countdown_get_base(Countdown* countdown) {
    return required(countdown);
}

void countdown_set_callback(Countdown* countdown, CountdownCallback callback, void* context) {
    // If the end has passed already, the first call comes from within `countdown_begin`, so the
    // callback has to be set before that to get it.
    required(countdown)->callback = {callback, context};
}

void countdown_set_text_color(Countdown* countdown, Color color) {
    set_text_color(required(countdown)->label, color);
}

void countdown_set_text_font(Countdown* countdown, const char* font_path) {
    daxo_check(countdown);
    countdown->font.apply(countdown->label, font_path);
}

void countdown_begin(Countdown* countdown, time_t time, CountdownDirection direction,
                     CountdownShowHour hours) {
    daxo_check(countdown && direction < CountdownDirectionMAX && hours < CountdownShowHourMAX);
    countdown->timestamp = time;
    countdown->direction = direction;
    countdown->show_hours = hours;
    // Before the refresh, whose callback may stop the countdown.
    lv_timer_resume(countdown->timer);
    // A new end shows at once, also within the second of the last refresh.
    countdown->last_update_time = -1;
    countdown->refresh();
}

void countdown_stop(Countdown* countdown) {
    // The label keeps its last text, and `countdown_begin` sets the timer going again.
    lv_timer_pause(required(countdown)->timer);
}
