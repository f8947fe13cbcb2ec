// The focus timer's back screen while a phase counts: the card that the app shows on the back
// during a run, with the GUI's own mirror of the front in it, beside the counting screen on the
// front. The card's first frame, and the frames that the mirror draws as the front plays on and
// ticks.
//
// Only the back's work is metered. The front is the timer scene's view as the counting screen's
// bench draws it (device_screens.cpp), here for the run that a new device starts: 20:00 of work.
#include <algorithm>
#include <utility>

#include "applications/main/vesk/scenes/timer_view.h"
#include "applications/services/gui/modules/mirror_card.h"
#include "applications/services/gui/modules/transition_overlay.h"
#include "bench/cortex/count.h"
#include "bench/cortex/gui_displays.h"
#include "bench/cortex/memory_drive.h"

namespace {

// The mirror's redraw period (display_mirror.cpp).
constexpr uint32_t kMirrorPeriodMs = 40;
constexpr int kSteadyFrames = 16;

/// Meters each frame of the back that the mirror asks for, from the mirror's redraw to the frame
/// sent. The GUI's refresh pass runs the graphics' timers newest first: a timer made just after the
/// mirror's, at the same tick and with its period, runs just before it in each pass where it runs.
/// The front's players, made later, run before both, and the back is drawn before the front. The
/// mirror asks for a frame when the front has drawn since its last redraw, as this follows too.
class MirrorFrames {
public:
    MirrorFrames(Widget* front, Widget* back)
        : front_(lv_obj_get_display(front)),
          back_(lv_obj_get_display(back)),
          redraw_(lv_timer_create(on_redraw, kMirrorPeriodMs, this)) {
        lv_display_add_event_cb(front_, on_front_drawn, LV_EVENT_REFR_READY, this);
        lv_display_add_event_cb(back_, on_sent, LV_EVENT_REFR_READY, this);
    }

    ~MirrorFrames() {
        lv_display_remove_event_cb_with_user_data(back_, on_sent, this);
        lv_display_remove_event_cb_with_user_data(front_, on_front_drawn, this);
        lv_timer_delete(redraw_);
    }

    /// One refresh period of the GUI, and the instructions of the back's frame that the mirror drew
    /// in it, or 0 if it drew none.
    uint64_t frame(bench::GuiDisplays& gui) {
        meter_ = {};
        counted_ = 0;
        armed_ = true;
        gui.frame();
        armed_ = false;
        if (metering_) bench::fail("the mirror's redraw brought no frame of the back");
        return counted_;
    }

private:
    static void on_front_drawn(lv_event_t* event) {
        static_cast<MirrorFrames*>(lv_event_get_user_data(event))->front_drew_ = true;
    }

    static void on_redraw(lv_timer_t* timer) {
        auto* self = static_cast<MirrorFrames*>(lv_timer_get_user_data(timer));
        if (!std::exchange(self->front_drew_, false) || !self->armed_) return;
        self->metering_ = true;
        self->meter_.start();
    }

    static void on_sent(lv_event_t* event) {
        auto* self = static_cast<MirrorFrames*>(lv_event_get_user_data(event));
        if (!std::exchange(self->metering_, false)) return;
        self->meter_.stop();
        self->counted_ = self->meter_.instructions();
    }

    lv_display_t* front_;
    lv_display_t* back_;
    lv_timer_t* redraw_;
    bench::Meter meter_;
    uint64_t counted_ = 0;
    bool front_drew_ = false;
    bool armed_ = false;
    bool metering_ = false;
};

}  // namespace

BENCH_CASE_ON(FocusMirror, bench::kGuiStack, bench::kGuiThread) {
    bench::StorageRecord storage;
    bench::GuiDisplays gui;
    // As the app makes its windows: the front's under the overlay of its transitions, then the
    // card, hidden until a run shows it.
    Widget* window = widget_alloc(gui.root(GuiDisplayIdFront));
    TransitionOverlay* overlay = transition_overlay_alloc(gui.root(GuiDisplayIdFront));
    transition_overlay_set_pressed_widget(overlay, window);
    MirrorCard* card = vesk::timer_card_alloc(gui.root(GuiDisplayIdBack));
    MirrorFrames frames(gui.root(GuiDisplayIdFront), gui.root(GuiDisplayIdBack));
    Widget* shown_card = mirror_card_get_base(card);
    gui.settle();

    // The work phase's first tick on the front, as in the counting screen's bench.
    constexpr uint32_t kWorkS = 20 * 60;
    const vesk::TimerView counting = vesk::timer_view_alloc(window);
    timer_indicator_set_preset(counting.indicator,
                               &vesk_timer_indicator_presets[VeskTimerIndicatorTypeWork], nullptr);
    timer_indicator_set_progress(counting.indicator, 0);
    vesk::timer_view_draw_label(counting, VeskTimerLabelTypeWork, false);
    vesk::timer_view_show_time(counting, 0, kWorkS);
    for (int i = 0; i < 4; ++i) gui.frame();

    // The card as the timer scene shows it: its header, and the time left below the mirror. The
    // whole card is new, and the frame reads all of the mirror's picture from the front's frame.
    bench::Meter meter;
    meter.start();
    widget_set_visible(shown_card, true);
    mirror_card_set_show_header(card, true);
    mirror_card_set_show_footer(card, true);
    mirror_card_set_footer_primary_text(card, "20:00");
    lv_refr_now(lv_obj_get_display(gui.root(GuiDisplayIdBack)));
    meter.stop();
    bench::report("focus timer counting, back: first frame", meter.instructions());

    // The mirror redraws what the front drew anew: the particles, and once the second has gone by,
    // the new time. The card's own time changes with it, as the timer scene writes both.
    uint64_t most = 0;
    int after_tick = 0;
    for (int frame = 0; frame < kSteadyFrames; ++frame) {
        if (frame == kSteadyFrames / 2) {
            vesk::timer_view_show_time(counting, 1 / float(kWorkS), kWorkS - 1);
            mirror_card_set_footer_primary_text(card, "19:59");
        }
        const uint64_t counted = frames.frame(gui);
        most = std::max(most, counted);
        if (counted > 0 && frame > kSteadyFrames / 2) ++after_tick;
    }
    if (after_tick < 2) bench::fail("the mirror drew too few frames after the tick");
    bench::report("focus timer counting, back: a steady frame", most);
    bench::report_frame("focus timer counting", "back", gui.shown(GuiDisplayIdBack));

    mirror_card_free(card);
    pause_overlay_free(counting.pause_overlay);
    timer_label_free(counting.label);
    timer_indicator_free(counting.indicator);
    transition_overlay_free(overlay);
    widget_free(window);
}
