/// What the timer scene shows on the front while a phase counts or is paused: the indicator, the
/// time at its right and the pause's cover; and the card that the back shows meanwhile. Under the
/// UI lock.
#pragma once

#include "applications/main/vesk/scenes/timer_presets.h"
#include "applications/main/vesk/widgets/pause_overlay.h"
#include "applications/services/gui/modules/mirror_card.h"

namespace vesk {

struct TimerView {
    TimerIndicator* indicator;
    TimerLabel* label;
    PauseOverlay* pause_overlay;
};

/// In the front window, the time hidden until a phase is drawn.
TimerView timer_view_alloc(Widget* front);

/// The time's look for a phase of `type`; over a theme it has a background, and the scene shows
/// and hides it, otherwise it shows at once.
void timer_view_draw_label(const TimerView& view, VeskTimerLabelType type, bool is_over_theme);

/// A tick: the share of the phase that has passed and the seconds that are left.
void timer_view_show_time(const TimerView& view, float progress, uint32_t left_s);

/// On the back's root, the card with the mirror of the front and the time left below it, hidden
/// until a run shows it.
MirrorCard* timer_card_alloc(Widget* back);

}  // namespace vesk
