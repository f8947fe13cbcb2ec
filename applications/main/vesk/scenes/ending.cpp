// After an interval run: its cycles light up one by one, and burst.
#include "applications/main/vesk/animate_pos.h"
#include "applications/main/vesk/scenes/scenes.h"
#include "applications/main/vesk/widgets/summary_view.h"
#include "applications/services/gui/modules/anim_player.h"

namespace vesk {

namespace {

constexpr char kParticles[] = "/ext/apps_assets/vesk/animations/ending_particles_72x16.anim";
constexpr char kBurst[] = "/ext/apps_assets/vesk/animations/ending_progress_72x16.anim";

struct EndingScene {
    void on_enter() {
        const VeskTimerConfig config = app.run_info().config;
        finalizes_on_exit = has_intervals(config);
        if (!has_intervals(config)) return app.return_to_start(VeskTransitionTypeDefault);
        build(config.interval.cycles_count);
        app.start_transition();
    }

    void on_event(uint32_t event) {
        switch (event) {
        case VeskCustomEventAnimationCompleted: return finish(VeskTransitionTypeEnding);
        case VeskCustomEventStartShortPressed: return finish(VeskTransitionTypeSkip);
        case VeskCustomEventReturnToStart: return app.return_to_start(VeskTransitionTypeDefault);
        }
    }

    bool on_back() {
        app.return_to_start(VeskTransitionTypeDefault);
        return true;
    }

    void on_exit() {
        if (finalizes_on_exit) vesk_timer_finalize(app.timer());
    }

    App& app;
    AnimPlayer* player = nullptr;
    bool finalizes_on_exit = false;

private:
    void build(uint32_t cycles) {
        const auto lock = app.lock();
        app.bind_keys(kStartKey);
        player = anim_player_alloc(app.front());
        anim_player_set_source(player, kParticles);

        SummaryView* view = summary_view_alloc(app.front());
        summary_view_set_cycles_count(view, cycles);
        summary_view_set_completed_callback(view, daxo::thunk<&EndingScene::on_cycles_lit>, this);
        widget_set_align(summary_view_get_base(view), AlignCenter);
        animate_pos_y(summary_view_get_base(view), -6, 0, 500);
    }

    void finish(VeskTransitionType transition) {
        finalizes_on_exit = false;
        app.open(VeskAppSceneIdFinish, transition);
    }

    // These two run on the GUI thread.

    void on_cycles_lit() {
        if (!anim_player_set_source(player, kBurst) ||
            !anim_player_set_section(player, AnimFilePlayFlagNone, "default")) {
            return app.send(VeskCustomEventAnimationCompleted);
        }
        anim_player_set_frame_callback(player, daxo::thunk<&EndingScene::on_frame>, this);
        widget_move_to_foreground(anim_player_get_base(player));
    }

    void on_frame(AnimPlayer*, const AnimFileFrameInfo* frame) {
        if (frame->flags & AnimFileFrameFlagFinished) app.send(VeskCustomEventAnimationCompleted);
    }
};

}  // namespace

constinit const Scene ending_scene = app_scene<EndingScene>();

}  // namespace vesk
