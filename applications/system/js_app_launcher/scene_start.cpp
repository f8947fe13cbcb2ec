#include "applications/services/gui/modules/dialog.h"
#include "applications/services/gui/modules/menu.h"
#include "applications/system/js_app_launcher/launcher.h"

namespace js_app_launcher {

namespace {

constexpr Color kStartColor{0x5E, 0xC5, 0x22, 0xFF};
constexpr Color kSetupColor{0x16, 0x6D, 0xFF, 0xFF};
constexpr uint32_t kOptionStart = 0;
constexpr uint32_t kOptionSetup = 1;

/// The Start/Setup choice.
struct StartScene {
    void on_enter() {
        daxo_check(app.has_app());
        const JsAppInfo& info = app.app_info();
        const GuiLock lock = app.lock();
        front_dialog = dialog_alloc(app.front());
        dialog_set_icon(front_dialog, info.path.icon.front);
        dialog_set_text(front_dialog, info.manifest.name);
        dialog_set_options(front_dialog, "Start", "Setup");
        dialog_set_option_colors(front_dialog, kStartColor, kSetupColor);
        dialog_set_callback(front_dialog, &Launcher::send_option_index, app.event_context());

        back_menu = menu_alloc(app.back_window());
        menu_add_item(back_menu, "Start", nullptr,
                      "/ext/apps_assets/shared/images/start_11x11.image", kOptionStart, nullptr,
                      nullptr);
        menu_add_item(back_menu, "Setup", nullptr,
                      "/ext/apps_assets/shared/images/setup_11x11.image", kOptionSetup, nullptr,
                      nullptr);
    }

    void on_exit() {
        const GuiLock lock = app.lock();
        dialog_free(front_dialog);
        menu_free(back_menu);
    }

    bool on_event(const SceneManagerEvent& event) {
        if (event.type != SceneManagerEventTypeCustom) return false;
        if (event.event == kOptionStart) {
            scene_manager_next_scene(app.scenes(), SceneIdRun);
        } else if (event.event == kOptionSetup) {
            {
                const GuiLock lock = app.lock();
                nav_bar_push_location(app.nav_bar(), "SETUP");
            }
            scene_manager_next_scene(app.scenes(), SceneIdSetup);
        }
        return true;
    }

    Launcher& app;
    Dialog* front_dialog = nullptr;
    Menu* back_menu = nullptr;
};

}  // namespace

constinit const Scene start_scene = scene_class<StartScene, Launcher>();

}  // namespace js_app_launcher
