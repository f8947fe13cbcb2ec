/// What callbacks on other threads tell the current scene.
#pragma once

#include "applications/services/vesk_timer/vesk_timer.h"

/// The numbers below `VeskCustomEventIndexMax` are the chosen item of a menu.
enum VeskCustomEvent : uint32_t {
    VeskCustomEventIndexMax = 128,
    VeskCustomEventTimerTick,
    VeskCustomEventTimerModeChanged,
    VeskCustomEventTimerStateChanged,
    VeskCustomEventTimerIntervalEnded,
    VeskCustomEventTimerPaused,
    VeskCustomEventTimerSkip,
    VeskCustomEventTimeIncrement,
    VeskCustomEventTimeDecrement,
    VeskCustomEventStartPressed,   ///< Not sent: a scene acts on the short press.
    VeskCustomEventStartReleased,  ///< Not sent.
    VeskCustomEventStartShortPressed,
    VeskCustomEventOkShortPressed,
    VeskCustomEventReturnToStart,  ///< The run was ended from outside the app.
    VeskCustomEventAnimationCompleted,
    VeskCustomEventAppConfigChanged,
};
static_assert(VeskCustomEventAppConfigChanged == 143);

/// What comes with an event from the timer.
union VeskEventValue {
    VeskTimerEventTick tick;
    VeskTimerMode mode;
    VeskTimerState state;
    bool is_forced;
    bool is_paused;
};
