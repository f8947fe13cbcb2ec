// A phase that counts or is paused. The keys only ask the timer; what is drawn follows its events.
#include <cinttypes>
#include <cstdio>

#include "applications/main/vesk/animate_pos.h"
#include "applications/main/vesk/scenes/scenes.h"
#include "applications/main/vesk/scenes/timer_view.h"

namespace vesk {

namespace {

// Follows one run through the timer's events. They arrive on the timer's thread, where forward
// only passes them on; on_event then notes them in run_ and redraws. Whether a theme or the usual
// indicator is drawn depends on run_.state, so the state is noted before anything is drawn. Event
// handlers take the app's lock, while the drawing helpers they call expect it to be held. When a
// phase ends, the mode and the last state decide which scene comes next.
constexpr int32_t kTimeStepMn = 5;
// Sounds play with 3, 2, 1 and 0 seconds left.
constexpr uint32_t kCountdownFromS = 3;
// How long uncover waits for the display to catch up before a pause freezes it.
constexpr uint32_t kRedrawMs = 100;

// A theme fills the display, so over one the time only shows now and then.
constexpr auto kLabelShownFor = 5s;
// Together with the time shown, this makes a cycle of 20 seconds.
constexpr auto kLabelHiddenFor = 15s;

constexpr KeyBinding kKeys[] = {
    {InputKeyUp, VeskCustomEventTimeIncrement},
    {InputKeyDown, VeskCustomEventTimeDecrement},
    {InputKeyOk, VeskCustomEventTimerSkip},
    {InputKeyStart, VeskCustomEventStartShortPressed},
};

class TimerScene {
public:
    explicit TimerScene(App& app) : app_(app) {}

    void on_enter() {
        updater_pause_autoupdates(app_.updater());
        // Forgets the previous visit before the subscription can bring events of a new run.
        run_ = {};
        apply_theme();
        build();
        label_timer_.emplace(app_.loop(), daxo::bind<&TimerScene::on_label_timer>(this));
        // In place before the timer is started below, so the first events are not missed. The
        // label timer is made earlier still, because the handlers use it without checking for it.
        subscription_.emplace(vesk_timer_get_pubsub(app_.timer()),
                              daxo::bind<&TimerScene::forward>(this));

        // A timer that has asked to be shown announces its run by itself.
        if (!app_.show_timer_requested) {
            vesk_timer_start(app_.timer(), app_.global_preset().timer_profile_id);
        }
        app_.start_transition();
    }

    void on_event(uint32_t event) {
        // Each timer case reads just the member that forward has set for that event. The key cases
        // ignore the value.
        const auto value = app_.event_value<VeskEventValue>();
        // Lets the Paused case see whether a change of state came directly before it, in which
        // case the new phase may not have reached the display yet.
        const uint32_t previous = std::exchange(run_.last_event, event);
        switch (event) {
        case VeskCustomEventTimerTick: return on_tick(value.tick);
        case VeskCustomEventTimerModeChanged: return on_mode_changed(value.mode);
        case VeskCustomEventTimerStateChanged: return on_state_changed(value.state);
        case VeskCustomEventTimerIntervalEnded: return on_interval_ended(value.is_forced);
        case VeskCustomEventTimerPaused:
            // Has to come before on_paused, which puts up the pause overlay that uncover hides.
            if (value.is_paused) uncover(previous == VeskCustomEventTimerStateChanged);
            return on_paused(value.is_paused);
        case VeskCustomEventTimerSkip: return skip();
        case VeskCustomEventTimeIncrement: return add_time(kTimeStepMn);
        case VeskCustomEventTimeDecrement: return add_time(-kTimeStepMn);
        case VeskCustomEventStartShortPressed: return vesk_timer_toggle(app_.timer());
        case VeskCustomEventReturnToStart: return app_.return_to_start(VeskTransitionTypeAutomatic);
        case VeskCustomEventAppConfigChanged: return apply_theme();
        }
    }

    bool on_back() {
        // Back in a pause resumes the run, so ending it from there takes a second press. The scene
        // stays in both cases until the timer's events move it on.
        if (run_.is_paused) {
            vesk_timer_toggle(app_.timer());
        } else {
            app_.stop_run();
        }
        return true;
    }

    void on_exit() {
        // The request is fulfilled once this scene has been shown. Left set, it would keep the
        // next on_enter from starting the timer and the setup scenes from storing edits.
        app_.show_timer_requested = false;
        app_.set_priority(false);
        // Gone before App::clear_scene frees the label that its callback draws on.
        label_timer_.reset();
        subscription_.reset();
        app_.show_timer_card();  // Without header and footer.
        updater_resume_autoupdates(app_.updater());
    }

private:
    void build() {
        const auto lock = app_.lock();
        app_.bind_keys(kKeys);
        view_ = timer_view_alloc(app_.front());
        mirror_card_set_show_header(app_.timer_card(), true);
    }

    /// It shows from the next change of state on.
    void apply_theme() {
        is_custom_theme_ = !vesk_theme_is_default(app_.theme());
        VeskThemeInfo theme;
        vesk_theme_get_info(app_.theme(), &theme);
        switch (theme.bg_type) {
        // Either case assigns a whole preset, so nothing of the theme before remains in the other
        // field.
        case VeskThemeFileTypeAnim: custom_preset_ = {.background_config = {theme.bg_path}}; break;
        case VeskThemeFileTypeImage: custom_preset_ = {.foreground_config = {theme.bg_path}}; break;
        default: daxo_crash("Invalid VeskThemeFileType value");
        }
    }

    // A theme covers work phases only. A rest keeps its own indicator even when a theme is chosen.
    bool shows_theme() const { return is_custom_theme_ && run_.state == VeskTimerStateWork; }

    // The timer's events

    /// On the timer's thread.
    void forward(const VeskTimerEvent& event) {
        // Touches neither run_ nor the widgets, as it is not on the thread that handles events.
        switch (event.type) {
        case VeskTimerEventTypeTick:
            return app_.send_with(VeskCustomEventTimerTick, VeskEventValue{.tick = event.tick});
        case VeskTimerEventTypeModeChanged:
            return app_.send_with(VeskCustomEventTimerModeChanged,
                                  VeskEventValue{.mode = event.mode_changed.mode});
        case VeskTimerEventTypeStateChanged:
            return app_.send_with(VeskCustomEventTimerStateChanged,
                                  VeskEventValue{.state = event.state_changed.state});
        case VeskTimerEventTypeIntervalEnded:
            return app_.send_with(VeskCustomEventTimerIntervalEnded,
                                  VeskEventValue{.is_forced = event.interval_ended.is_forced});
        case VeskTimerEventTypePaused:
            return app_.send_with(VeskCustomEventTimerPaused,
                                  VeskEventValue{.is_paused = event.paused.is_paused});
        default: return;
        }
    }

    void on_tick(VeskTimerEventTick tick) {
        const uint32_t left_s = tick.time_remaining_s;
        // The total is put together from both parts: 300 s elapsed and 900 s left give 1200 and a
        // progress of 0.25. A total of 0 would divide by zero and counts as no progress.
        const float total_s = float(tick.time_elapsed_s) + float(left_s);
        run_.progress = total_s > 0 ? tick.time_elapsed_s / total_s : 0;
        {
            const auto lock = app_.lock();
            timer_view_show_time(view_, run_.progress, left_s);
            write_footer(left_s);
            // Equality brings the label up once, and its 5 seconds outlast the 3 that remain.
            if (shows_theme() && left_s == kCountdownFromS) show_label_for_a_while();
        }
        // An infinite run has no end to count down to.
        if (run_.mode == VeskTimerModeInfinite || left_s > kCountdownFromS) return;
        app_.play_sound(left_s == 0 ? "/ext/apps_assets/vesk/sounds/countdown_finish.snd"
                                    : "/ext/apps_assets/vesk/sounds/countdown_tick.snd");
    }

    void write_footer(uint32_t left_s) {
        // 3725 seconds become "1:02:05". Below an hour the hours are dropped, so 125 becomes
        // "02:05".
        const uint32_t hours = left_s / 3600, minutes = left_s / 60 % 60, seconds = left_s % 60;
        // Room for the largest uint32_t: 4294967295 seconds are 1193046 hours, 28 minutes and 15
        // seconds. The sizeof includes the terminator.
        char text[sizeof "1193046:28:15"];
        if (hours == 0) {
            snprintf(text, sizeof text, "%02" PRIu32 ":%02" PRIu32, minutes, seconds);
        } else {
            snprintf(text, sizeof text, "%" PRIu32 ":%02" PRIu32 ":%02" PRIu32, hours, minutes,
                     seconds);
        }
        mirror_card_set_footer_primary_text(app_.timer_card(), text);
    }

    void on_mode_changed(VeskTimerMode mode) {
        const bool counts_down = mode != VeskTimerModeInfinite;
        // Worked out before run_.mode is overwritten, as it needs the mode before. It remains set
        // until on_paused clears it.
        run_.is_mode_transition = run_.mode == VeskTimerModeInfinite && counts_down;
        run_.mode = mode;

        const auto lock = app_.lock();
        widget_set_visible(timer_label_get_base(view_.label), counts_down);
        mirror_card_set_show_footer(app_.timer_card(), counts_down);
    }

    void on_state_changed(VeskTimerState state) {
        run_.state = state;
        // When the timer goes idle, the last phase stays on the display until another scene
        // replaces it. Only the claim on the display is updated.
        if (state != VeskTimerStateIdle) {
            const auto lock = app_.lock();
            draw_indicator();
            draw_label();
        }
        claim_display();
    }

    void draw_indicator() {
        const TimerIndicatorTransition* transition = nullptr;
        if (run_.is_mode_transition && !shows_theme()) {
            transition =
                &vesk_timer_indicator_transitions[VeskTimerIndicatorTransitionTypeInfToSimple];
            Widget* label = timer_label_get_base(view_.label);
            // The label slides in from its own width, so one 40 wide goes from 40 to 0, in the
            // same time as the indicator's change.
            animate_pos_x(label, widget_get_width(label), 0, transition->duration_ms);
        }
        timer_indicator_set_preset(view_.indicator, &indicator_preset(), transition);
        // A run that is resumed has sent its tick already.
        timer_indicator_set_progress(view_.indicator, run_.progress);
    }

    const TimerIndicatorPreset& indicator_preset() const {
        // The order decides: a theme wins during work, then rest is told apart. The big work
        // indicator is for infinite runs, whose time label is hidden.
        if (shows_theme()) return custom_preset_;
        const auto& presets = vesk_timer_indicator_presets;
        if (run_.state == VeskTimerStateRest) return presets[VeskTimerIndicatorTypeRest];
        if (run_.mode == VeskTimerModeInfinite) return presets[VeskTimerIndicatorTypeWorkBig];
        return presets[VeskTimerIndicatorTypeWork];
    }

    void draw_label() {
        const auto type =
            run_.state == VeskTimerStateRest ? VeskTimerLabelTypeRest : VeskTimerLabelTypeWork;
        timer_view_draw_label(view_, type, shows_theme());
        // Without a theme the label stays, so a pending hide is called off. Over a theme it goes
        // at once, except when an infinite run has just become a countdown.
        if (!shows_theme()) {
            label_timer_->stop();
        } else if (!run_.is_mode_transition) {
            hide_label_for_a_while(false);
        }
    }

    void on_interval_ended(bool is_forced) {
        // The timer tells of the next phase only when that starts, so the state is the old one.
        const auto transition = is_forced                          ? VeskTransitionTypeSkip
                                : run_.state == VeskTimerStateRest ? VeskTransitionTypeRestDone
                                                                   : VeskTransitionTypeWorkDone;
        // Only an interval run has phases in between. If its state is Idle already, no phase is
        // waiting and the Ending scene follows; otherwise Progress does.
        const auto scene = run_.mode != VeskTimerModeInterval ? VeskAppSceneIdFinish
                           : run_.state == VeskTimerStateIdle ? VeskAppSceneIdEnding
                                                              : VeskAppSceneIdProgress;
        app_.prepare_transition(transition);
        app_.set_front_display_blanking(true);
        app_.open(scene);
    }

    /// The pause freezes the last frame, which must show this phase and nothing on top of it.
    void uncover(bool is_frame_stale) {
        {
            const auto lock = app_.lock();
            for (Widget* cover :
                 {app_.transition_overlay(), pause_overlay_get_base(view_.pause_overlay)}) {
                // Asked before the cover is hidden. One visible cover is enough to make the frame
                // stale, whatever the caller passed in.
                is_frame_stale |= widget_is_visible(cover);
                widget_set_visible(cover, false);
            }
        }
        // Outside the lock, since the GUI could not redraw during the wait while it is held.
        if (is_frame_stale) daxo_delay_ms(kRedrawMs);
    }

    void on_paused(bool is_paused) {
        run_.is_paused = is_paused;
        // The first pause event after a change of mode uses up the flag, so a later resume hides
        // the label as usual.
        const bool was_mode_transition = std::exchange(run_.is_mode_transition, false);
        {
            const auto lock = app_.lock();
            pause_overlay_show(view_.pause_overlay, is_paused);
            mirror_card_set_show_header(app_.timer_card(), !is_paused);
            timer_indicator_enable_animations(view_.indicator, !is_paused);
            if (is_paused || !shows_theme()) {
                // In a pause the label neither appears nor vanishes by itself.
                label_timer_->stop();
            } else if (!was_mode_transition) {
                hide_label_for_a_while(true);
            }
        }
        claim_display();
    }

    // Called after changes of state and of pause, as the result depends on both. Priority lasts
    // through a pause, whereas the front display is exempt from blanking only while work is
    // counting.
    void claim_display() {
        app_.set_priority(run_.state != VeskTimerStateIdle);
        app_.set_front_display_blanking(run_.state != VeskTimerStateWork || run_.is_paused);
    }

    // Keys

    void skip() {
        // Other modes have no next phase to skip to, and a paused run ignores the key.
        if (run_.mode != VeskTimerModeInterval || run_.is_paused) return;
        app_.prepare_transition(VeskTransitionTypeSkip);
        // Plays on the key press, ahead of the timer's answer. The scene itself changes only when
        // the end of the phase is reported.
        app_.start_transition();
        vesk_timer_skip(app_.timer());
    }

    void add_time(int32_t minutes) {
        // Over a theme the label may be hidden, and the new time would go unseen. The lock is
        // released before the timer is called.
        if (shows_theme()) {
            const auto lock = app_.lock();
            show_label_for_a_while();
        }
        vesk_timer_add_time(app_.timer(), minutes);
    }

    // The label over a theme

    void show_label_for_a_while() {
        timer_label_show(view_.label, true);
        is_label_shown_ = true;
        // One timer serves both waits. When it fires, is_label_shown_ tells which of them is over,
        // and the other one begins.
        label_timer_->start(kLabelShownFor);
    }

    void hide_label_for_a_while(bool is_animated) {
        timer_label_hide(view_.label, is_animated);
        is_label_shown_ = false;
        label_timer_->start(kLabelHiddenFor);
    }

    void on_label_timer() {
        const auto lock = app_.lock();
        is_label_shown_ ? hide_label_for_a_while(true) : show_label_for_a_while();
    }

    /// What the timer has told since the scene was entered.
    struct Run {
        // Starts as no real mode, so the first mode event is not taken for an infinite run turning
        // into a countdown.
        VeskTimerMode mode = VeskTimerModeMax;
        VeskTimerState state = VeskTimerStateIdle;
        // From 0 to 1. Kept because the indicator may be redrawn after the tick that brought it.
        float progress = 0;
        uint32_t last_event = 0;
        bool is_paused = false;
        bool is_mode_transition = false;  ///< An infinite run is turning into a countdown.
    };

    App& app_;
    Run run_;
    TimerView view_{};
    // A member, because the indicator is given its address.
    TimerIndicatorPreset custom_preset_;
    bool is_custom_theme_ = false;
    bool is_label_shown_ = false;
    // Like the subscription, it exists only from on_enter to on_exit.
    std::optional<daxo::LoopTimer> label_timer_;
    std::optional<daxo::Subscription<VeskTimerEvent>> subscription_;
};

}  // namespace

constinit const Scene timer_scene = app_scene<TimerScene>();

}  // namespace vesk
