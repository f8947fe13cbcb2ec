/// Timers and animations. Their callbacks run in lv_timer_handler(), under the library's lock,
/// and may create and delete timers and animations, their own included.
#pragma once

#include <cstdint>

#include "lib/graphics/api/types.h"

/// Milliseconds between two refreshes of a display, and between two steps of an animation.
inline constexpr uint32_t LV_DEF_REFR_PERIOD = 16;
inline constexpr uint32_t LV_NO_TIMER_READY = 0xFFFFFFFF;

using lv_timer_cb_t = void (*)(lv_timer_t* timer);

/// Takes the lock, runs the timers that are due and returns the time until the next one is.
uint32_t lv_timer_handler();
/// Calls lv_timer_handler() if a timer may be due. Cheap otherwise.
void lv_timer_periodic_handler();

/// The timer runs, and repeats without end: at most once a call of lv_timer_handler(), each period
/// counted from the last run, so that a late run delays the following ones.
lv_timer_t* lv_timer_create(lv_timer_cb_t callback, uint32_t period, void* user_data);
void lv_timer_delete(lv_timer_t* timer);
void lv_timer_pause(lv_timer_t* timer);
void lv_timer_resume(lv_timer_t* timer);
bool lv_timer_get_paused(lv_timer_t* timer);
void lv_timer_set_period(lv_timer_t* timer, uint32_t period);
/// The timer deletes itself after `count` runs; -1 for never.
void lv_timer_set_repeat_count(lv_timer_t* timer, int32_t count);
/// Makes the timer due at the next pass.
void lv_timer_ready(lv_timer_t* timer);
/// Starts the period anew.
void lv_timer_reset(lv_timer_t* timer);
void* lv_timer_get_user_data(lv_timer_t* timer);

using lv_anim_enable_t = bool;
inline constexpr lv_anim_enable_t LV_ANIM_OFF = false;
inline constexpr lv_anim_enable_t LV_ANIM_ON = true;
inline constexpr uint32_t LV_ANIM_REPEAT_INFINITE = 0xFFFFFFFF;
inline constexpr int32_t LV_BEZIER_VAL_SHIFT = 10;
inline constexpr int32_t LV_BEZIER_VAL_MAX = 1 << LV_BEZIER_VAL_SHIFT;

using lv_anim_exec_xcb_t = void (*)(void* var, int32_t value);
using lv_anim_custom_exec_cb_t = void (*)(lv_anim_t* anim, int32_t value);
using lv_anim_path_cb_t = int32_t (*)(const lv_anim_t* anim);
using lv_anim_start_cb_t = void (*)(lv_anim_t* anim);
using lv_anim_completed_cb_t = void (*)(lv_anim_t* anim);

struct lv_anim_bezier3_para_t {
    int16_t x1, y1, x2, y2;
};

/// Filled in by the caller, through lv_anim_init() and the setters, and copied by
/// lv_anim_start(). An animation that did not pass through lv_anim_init() is all zeros.
struct _lv_anim_t {
    LV_PRIVATE_FIELDS
    void* var;                   ///< Deleting an object deletes the animations whose `var` it is.
    lv_anim_exec_xcb_t exec_cb;  ///< Called whenever the value changes.
    lv_anim_custom_exec_cb_t custom_exec_cb;
    lv_anim_start_cb_t start_cb;          ///< Called once, when the first delay is over.
    lv_anim_completed_cb_t completed_cb;  ///< Not called for a deleted animation.
    void* user_data;
    lv_anim_path_cb_t path_cb;  ///< Called without a check: lv_anim_start() refuses null.
    int32_t start_value;
    int32_t current_value;
    int32_t end_value;
    int32_t duration;
    int32_t act_time;  ///< Negative during a delay.
    uint32_t reverse_delay;
    uint32_t reverse_duration;  ///< 0: do not play back.
    uint32_t repeat_delay;
    uint32_t repeat_cnt;
    struct {
        lv_anim_bezier3_para_t bezier3;
    } parameter;
    /// On the way back, the two values and the two durations are swapped.
    bool reverse_play_in_progress;
    bool early_apply;  ///< Apply the start value at once, not after the delay.
};

/// Zeros, then a linear path from 0 to 100 in 500 ms, played once, with the start value applied
/// at once.
void lv_anim_init(lv_anim_t* anim);
/// Starts a copy of `anim` and returns it. A failed check stops the system when the animation has
/// no path. It replaces an animation with the same `var` and
/// `exec_cb`: at once with `early_apply`, otherwise when its delay is over.
lv_anim_t* lv_anim_start(const lv_anim_t* anim);
/// Null matches any `var` or any `exec_cb`. True when something was deleted.
bool lv_anim_delete(void* var, lv_anim_exec_xcb_t exec_cb);
lv_anim_t* lv_anim_get(void* var, lv_anim_exec_xcb_t exec_cb);
uint16_t lv_anim_count_running();

int32_t lv_anim_path_linear(const lv_anim_t* anim);
int32_t lv_anim_path_ease_in(const lv_anim_t* anim);
int32_t lv_anim_path_ease_out(const lv_anim_t* anim);
int32_t lv_anim_path_ease_in_out(const lv_anim_t* anim);
/// The curve given to lv_anim_set_bezier3_param().
int32_t lv_anim_path_custom_bezier3(const lv_anim_t* anim);

/// The height at `x` of the curve from (0, 0) to (1024, 1024) with the two control points.
int32_t lv_cubic_bezier(int32_t x, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
/// Maps `x` from one range to another, clamped to it.
int32_t lv_map(int32_t x, int32_t min_in, int32_t max_in, int32_t min_out, int32_t max_out);

void lv_anim_set_var(lv_anim_t* a, void* var);
void lv_anim_set_user_data(lv_anim_t* a, void* data);
void* lv_anim_get_user_data(const lv_anim_t* a);
void lv_anim_set_exec_cb(lv_anim_t* a, lv_anim_exec_xcb_t cb);
void lv_anim_set_path_cb(lv_anim_t* a, lv_anim_path_cb_t cb);
void lv_anim_set_start_cb(lv_anim_t* a, lv_anim_start_cb_t cb);
void lv_anim_set_duration(lv_anim_t* a, uint32_t ms);
void lv_anim_set_delay(lv_anim_t* a, uint32_t ms);
void lv_anim_set_reverse_duration(lv_anim_t* a, uint32_t ms);
void lv_anim_set_reverse_delay(lv_anim_t* a, uint32_t ms);
void lv_anim_set_repeat_count(lv_anim_t* a, uint32_t count);
void lv_anim_set_repeat_delay(lv_anim_t* a, uint32_t ms);
void lv_anim_set_early_apply(lv_anim_t* a, bool enable);
void lv_anim_set_custom_exec_cb(lv_anim_t* a, lv_anim_custom_exec_cb_t cb);
void lv_anim_set_completed_cb(lv_anim_t* a, lv_anim_completed_cb_t cb);
void lv_anim_set_values(lv_anim_t* a, int32_t start, int32_t end);
void lv_anim_set_bezier3_param(lv_anim_t* a, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
