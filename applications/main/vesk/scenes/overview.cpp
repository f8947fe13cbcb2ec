// Before an interval run: how long work and rest will be.
#include "applications/main/vesk/scenes/scenes.h"
#include "applications/main/vesk/widgets/overview_label.h"
#include "applications/services/gui/modules/anim_player.h"

namespace vesk {

namespace {

// Shows the work and rest times of the stored preset for 2.25 seconds, then opens the Timer scene,
// which is where the run is started. Ok and Start go there at once, with another transition than
// the timeout.
constexpr auto kDuration = 2250ms;

constexpr KeyBinding kKeys[] = {
    {InputKeyOk, VeskCustomEventOkShortPressed},
    {InputKeyStart, VeskCustomEventStartShortPressed},
};

struct OverviewScene {
    void on_enter() {
        const VeskTimerConfig config = app.timer_preset().timer_config;
        // StartScene looks only at the mode, and at an earlier copy of the preset. This check also
        // turns away a cycle count of 0.
        if (!has_intervals(config)) return app.return_to_start(VeskTransitionTypeDefault);

        build(config.interval);
        app.run_later(kDuration, daxo::bind<&OverviewScene::on_timeout>(this));
        app.start_transition();
    }

    void on_event(uint32_t event) {
        switch (event) {
        case VeskCustomEventOkShortPressed:
        case VeskCustomEventStartShortPressed:
            return app.open(VeskAppSceneIdTimer, VeskTransitionTypeSkip);
        case VeskCustomEventReturnToStart: return app.return_to_start(VeskTransitionTypeAutomatic);
        }
    }

    bool on_back() {
        // Returning false leaves the step back to the scene manager, so the transition has to be
        // chosen first.
        app.prepare_transition(VeskTransitionTypeDefault);
        return false;
    }

    App& app;

private:
    void build(const VeskTimerIntervalConfig& config) {
        const auto lock = app.lock();
        app.bind_keys(kKeys);
        anim_player_set_source(anim_player_alloc(app.front()),
                               "/ext/apps_assets/vesk/animations/overview_72x16.anim");
        // Whole minutes only: 1500000 ms gives 25, and 90000 ms would give 1.
        overview_label_set_intervals(overview_label_alloc(app.front()),
                                     config.work_time_ms / kMsPerMinute,
                                     config.rest_time_ms / kMsPerMinute);
    }

    void on_timeout() { app.open(VeskAppSceneIdTimer, VeskTransitionTypeAutomatic); }
};

}  // namespace

constinit const Scene overview_scene = app_scene<OverviewScene>();

}  // namespace vesk
