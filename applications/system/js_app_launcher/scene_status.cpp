/*
 * Fills both displays with an icon and texts chosen by app.show_status, and hides the navigation
 * bar while the scene is open. Entering builds one view per display; leaving frees them and shows
 * the bar again. Back is the one event it acts on.
 */
#include "applications/services/gui/modules/status_view.h"
#include "applications/system/js_app_launcher/launcher.h"

namespace js_app_launcher {

namespace {

/// What went wrong, or that there is nothing to set up.
struct StatusScene {
    void on_enter() {
        const ShowStatusDesc& desc = show_status_desc(app.show_status);
        const GuiLock lock = app.lock();
        // The bar is hidden, not freed, so on_exit has to show it again for the scenes that
        // follow.
        widget_set_visible(nav_bar_get_base(app.nav_bar()), false);
        front_status = status_view_alloc(app.front());
        status_view_set_icon(front_status, show_status_front_icon(desc.type), false);
        status_view_set_primary_text(front_status, desc.front_text);
        back_status = status_view_alloc(app.back_window());
        status_view_set_icon(back_status, show_status_back_icon(desc.type), false);
        status_view_set_primary_text(back_status, desc.back_primary_text);
        status_view_set_auxiliary_text(back_status, desc.back_auxiliary_text);
    }

    void on_exit() {
        const GuiLock lock = app.lock();
        status_view_free(front_status);
        status_view_free(back_status);
        widget_set_visible(nav_bar_get_base(app.nav_bar()), true);
    }

    /// Without a Start scene below, the app did not load, and Back leaves the launcher.
    bool on_event(const SceneManagerEvent& event) {
        if (event.type != SceneManagerEventTypeBack) return false;
        // The search's result is passed on: true once it has switched to a Start scene, false when
        // there is none, which leaves Back unhandled.
        return scene_manager_search_and_switch_to_previous_scene(app.scenes(), SceneIdStart);
    }

    Launcher& app;
    StatusView* front_status = nullptr;
    StatusView* back_status = nullptr;
};

}  // namespace

constinit const Scene status_scene = scene_class<StatusScene, Launcher>();

}  // namespace js_app_launcher
