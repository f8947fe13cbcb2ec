/// Layers of animations and images that show the phase, and how far it has come.
#pragma once

#include "applications/services/gui/widget.h"

struct TimerIndicator;

extern const lv_obj_class_t timer_indicator_lvgl_class;

enum TimerIndicatorProgressDirection : uint8_t {
    TimerIndicatorProgressDirectionHorizontal,
    TimerIndicatorProgressDirectionVertical,
    TimerIndicatorProgressDirectionMax,
};

/// The layers from the back to the front. One whose path is null is left out.
struct TimerIndicatorPreset {
    struct {
        const char* anim_path = nullptr;
    } background_config = {};
    struct {
        const char* anim_path = nullptr;  ///< Shifted with the progress.
        const char* mask_path = nullptr;  ///< An image, multiplied over what lies below.
        TimerIndicatorProgressDirection direction = TimerIndicatorProgressDirectionHorizontal;
        int8_t start_offset_px = 0;
        int8_t end_offset_px = 0;
    } progress_config = {};
    struct {
        const char* image_path = nullptr;
    } foreground_config = {};
};

struct TimerIndicatorTransition {
    const char* anim_path;
    uint32_t duration_ms;  ///< For the caller, to move other things in step.
};

TimerIndicator* timer_indicator_alloc(Widget* parent);
void timer_indicator_free(TimerIndicator* indicator);
Widget* timer_indicator_get_base(TimerIndicator* indicator);

/// Shows the preset at progress 0: at once, or after `transition`, if given, has played once.
/// `preset` and its paths are kept, and must last until the next call or the indicator's end.
void timer_indicator_set_preset(TimerIndicator* indicator, const TimerIndicatorPreset* preset,
                                const TimerIndicatorTransition* transition);

/// From 0 to 1. Does nothing while no progress animation is shown.
void timer_indicator_set_progress(TimerIndicator* indicator, float progress);

/// Has no effect: the pause overlay covers the indicator with a still picture.
void timer_indicator_enable_animations(TimerIndicator* indicator, bool enable);
