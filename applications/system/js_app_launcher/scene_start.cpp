/*
 * Offers the choice between starting an app and setting it up, and turns the chosen option, which
 * comes back as a custom event, into a scene change. The widgets exist from on_enter to on_exit,
 * and both take the GUI lock to touch them.
 */
#include "applications/system/js_app_launcher/launcher.h"
#include "applications/system/js_app_launcher/views.h"

namespace js_app_launcher {

namespace {

/// The Start/Setup choice.
struct StartScene {
    void on_enter() {
        daxo_check(app.has_app());
        const JsAppInfo& info = app.app_info();
        const GuiLock lock = app.lock();
        choice =
            choice_alloc(app.front(), app.back_window(), info.path.icon.front, info.manifest.name,
                         &Launcher::send_option_index, app.event_context());
    }

    void on_exit() {
        const GuiLock lock = app.lock();
        choice_free(choice);
    }

    bool on_event(const SceneManagerEvent& event) {
        if (event.type != SceneManagerEventTypeCustom) return false;
        if (event.event == kOptionStart) {
            scene_manager_next_scene(app.scenes(), SceneIdRun);
        } else if (event.event == kOptionSetup) {
            {
                // The block releases the lock before the scene changes, because on_exit takes it
                // again.
                const GuiLock lock = app.lock();
                nav_bar_push_location(app.nav_bar(), "SETUP");
            }
            scene_manager_next_scene(app.scenes(), SceneIdSetup);
        }
        // A custom event that matches neither option still counts as handled; other event types do
        // not.
        return true;
    }

    Launcher& app;
    Choice choice{};
};

}  // namespace

constinit const Scene start_scene = scene_class<StartScene, Launcher>();

}  // namespace js_app_launcher
