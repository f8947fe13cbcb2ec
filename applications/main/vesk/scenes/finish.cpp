// The end of any run: "Well done!"
#include "applications/main/vesk/scenes/scenes.h"
#include "applications/main/vesk/widgets/prompt_overlay.h"
#include "applications/main/vesk/widgets/summary_label.h"
#include "applications/services/gui/modules/anim_player.h"

namespace vesk {

namespace {

struct FinishScene {
    void on_enter() {
        build(app.run_info().config);
        app.play_sound("/ext/apps_assets/vesk/sounds/session_completed.snd");
        app.start_transition();
    }

    void on_event(uint32_t event) {
        if (event == VeskCustomEventStartShortPressed || event == VeskCustomEventReturnToStart) {
            app.return_to_start(VeskTransitionTypeDefault);
        }
    }

    bool on_back() {
        app.return_to_start(VeskTransitionTypeDefault);
        return true;
    }

    /// Also when the switch ends the app, or a restart would bring the run back.
    void on_exit() { vesk_timer_finalize(app.timer()); }

    App& app;
    SummaryLabel* summary = nullptr;

private:
    void build(const VeskTimerConfig& config) {
        const auto lock = app.lock();
        app.bind_keys(kStartKey);
        anim_player_set_source(anim_player_alloc(app.front()),
                               "/ext/apps_assets/vesk/animations/finished_confetti_72x16.anim");

        summary = summary_label_alloc(app.front());
        Widget* label = summary_label_get_base(summary);
        widget_set_align(label, AlignTopMid);
        widget_set_pos_y(label, 4);

        PromptOverlay* prompt = prompt_overlay_alloc(app.front());
        prompt_overlay_set_animation_target(prompt, label);
        if (!has_intervals(config)) return;
        summary_label_set_cycles_count(summary, config.interval.cycles_count);
        prompt_overlay_set_callback(prompt, daxo::thunk<&FinishScene::on_prompt>, this);
    }

    /// On the GUI thread.
    void on_prompt() { summary_label_switch_display(summary); }
};

}  // namespace

constinit const Scene finish_scene = app_scene<FinishScene>();

}  // namespace vesk
