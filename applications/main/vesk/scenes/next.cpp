// Waits for Start, to begin the next phase of an interval run.
#include "applications/main/vesk/scenes/scenes.h"
#include "applications/main/vesk/widgets/progress_view.h"
#include "applications/main/vesk/widgets/prompt_overlay.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/flex_box.h"
#include "applications/services/gui/modules/label.h"

namespace vesk {

namespace {

// Reads the state of the run once on entry and turns it into a prompt for the phase to come: an
// invitation at the top, bars for the phases behind it at the bottom, and an overlay that is aimed
// at the invitation. The preset chosen on entry serves both the drawing and the transition that
// Start plays. Start switches back to the Timer scene already on the stack. Back ends the run but
// stays here until an event leads away.
struct VeskSceneNextPreset {
    const char* arrow_anim_path;
    const char* label_text;
    Color label_color;
    VeskTransitionType transition;
};

/// Work, then rest.
constexpr VeskSceneNextPreset vesk_scene_next_presets[] = {
    {"/ext/apps_assets/vesk/animations/arrow_red_5x5.anim", "VESK", color_hex_to_rgb(0xFF3C4A),
     VeskTransitionTypeWork},
    {"/ext/apps_assets/vesk/animations/arrow_green_5x5.anim", "REST", color_hex_to_rgb(0x0AE974),
     VeskTransitionTypeRest},
};

struct NextScene {
    void on_enter() {
        const VeskTimerRunInfo run = app.run_info();
        // The comparison gives 0 or 1 and is the index itself: a waiting rest takes the second
        // entry, any other state the first.
        preset = &vesk_scene_next_presets[run.state == VeskTimerStateRest];
        // With index 0 no phase has ended yet, and build would have nothing to pass on as index -
        // 1.
        if (!has_intervals(run.config) || run.state == VeskTimerStateIdle ||
            run.current_interval_idx == 0) {
            return app.return_to_start(VeskTransitionTypeDefault);
        }
        build(run);
        app.start_transition();
    }

    void on_event(uint32_t event) {
        switch (event) {
        case VeskCustomEventStartShortPressed:
            // Set before the switch, because the scene that is entered starts it:
            // TimerScene::on_enter ends with start_transition.
            app.prepare_transition(preset->transition);
            scene_manager_search_and_switch_to_previous_scene(app.scenes(), VeskAppSceneIdTimer);
            return;
        // The run has been ended elsewhere, and a Stop now could hit the one that follows it.
        case VeskCustomEventReturnToStart: return app.return_to_start(VeskTransitionTypeDefault);
        }
    }

    bool on_back() {
        app.stop_run();
        return true;
    }

    App& app;
    // Points into the static table. on_enter sets it ahead of its early return.
    const VeskSceneNextPreset* preset = nullptr;

private:
    void build(const VeskTimerRunInfo& run) {
        // Held to the end of build, so add_invitation takes no lock of its own.
        const auto lock = app.lock();
        app.bind_keys(kStartKey);
        Widget* invitation = add_invitation();

        ProgressView* view = progress_view_alloc(app.front());
        // The index is that of the waiting phase, so one less is the phase that ended last: with 3
        // waiting, the view gets 2.
        progress_view_set_progress(view, run.current_interval_idx - 1,
                                   run.config.interval.cycles_count, true);
        widget_set_align(progress_view_get_base(view), AlignBottomMid);

        prompt_overlay_set_animation_target(prompt_overlay_alloc(app.front()), invitation);
    }

    Widget* add_invitation() {
        FlexBox* box = flex_box_alloc(app.front());
        flex_box_set_flow(box, FlexBoxFlowRow);
        flex_box_set_align(box, FlexBoxAlignStart, FlexBoxAlignCenter);
        flex_box_set_spacing(box, 2);
        Widget* row = flex_box_get_base(box);
        widget_set_align(row, AlignTopMid);
        widget_set_pos_y(row, 3);

        label_set_text(label_alloc(row), "Start");
        anim_player_set_source(anim_player_alloc(row), preset->arrow_anim_path);
        Label* phase = label_alloc(row);
        label_set_text(phase, preset->label_text);
        label_set_text_color(phase, preset->label_color);
        return row;
    }
};

}  // namespace

constinit const Scene next_scene = app_scene<NextScene>();

}  // namespace vesk
