// Never seen: puts the timer scene on top of the stack, without ever having it there twice.
#include "applications/main/vesk/scenes/scenes.h"

namespace vesk {

namespace {

struct ShowTimerScene {
    void on_enter() {
        app.prepare_transition(VeskTransitionTypeAutomatic);
        if (scene_manager_search_and_switch_to_previous_scene(app.scenes(), VeskAppSceneIdTimer)) {
            return;
        }
        app.show_timer_card();
        scene_manager_replace_current_scene(app.scenes(), VeskAppSceneIdTimer);
    }

    bool on_back() { return true; }

    App& app;
};

}  // namespace

constinit const Scene show_timer_scene = app_scene<ShowTimerScene>();

}  // namespace vesk
