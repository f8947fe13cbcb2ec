/// The system app: shutting down, restarting, the power page, Dev mode and the factory reset.
#pragma once

#include "applications/services/power/power.h"
#include "applications/system/updater/updater.h"
#include "lib/settings_helpers/settings_views.h"

namespace system_settings {

enum SceneId : uint32_t {
    SceneIdMain,
    SceneIdPowerMenu,
    SceneIdPowerShutDownConfirm,
    SceneIdPowerUnplugUsb,
    SceneIdPowerRestartConfirm,
    SceneIdPowerRestart,
    SceneIdPowerInfo,
    SceneIdDebug,
    SceneIdFactoryResetConfirm,
    SceneIdFactoryReset,
    SceneIdLowBattery,
    SceneIdCount,
};

/// USB power appeared or went.
inline constexpr uint32_t AppEventPowerUsbConnectionEvent = 1;
/// The battery's charge changed; for the low-battery screen.
inline constexpr uint32_t AppEventPowerChargeEvent = 100;
/// Each scene's own events.
inline constexpr uint32_t kSceneEventFirst = 2;
inline constexpr uint32_t SceneEventConfirm = kSceneEventFirst;
inline constexpr uint32_t SceneEventCancel = kSceneEventFirst + 1;

struct SystemSettings : settings::Shell {
    SystemSettings();

    /// Opens `scene` and names it in the navigation bar.
    void open_at(uint32_t scene, const char* location) {
        push_location(location);
        open(scene);
    }
    /// Back to the scene before, and its name. True: a scene's `on_back` has consumed the key.
    bool back_out() {
        pop_location();
        scene_manager_previous_scene(scenes());
        return true;
    }
    void clear() {
        const auto lock = this->lock();
        clear_windows();
    }
    bool is_usb_connected() { return power_is_usb_connected(power); }

    daxo::Record<Power> power{RECORD_POWER};
    daxo::Record<Updater> updater{RECORD_UPDATER};
    daxo::Record<FrontDisplaySrv> front_display{RECORD_FRONT_DISPLAY};

private:
    void on_power(const PowerEvent& event);

    daxo::Subscription<PowerEvent> power_events_{power_get_pubsub(power),
                                                 daxo::bind<&SystemSettings::on_power>(this)};
};

extern const Scene main_scene, power_menu_scene, shut_down_confirm_scene, unplug_usb_scene,
    restart_confirm_scene, restart_scene, power_info_scene, debug_scene,
    factory_reset_confirm_scene, factory_reset_scene, low_battery_scene;

/// A question with Confirm and Cancel. Cancel and Back go back out; `on_confirm` answers Confirm,
/// and `on_event`, where there is one, the app's other events while it shows.
struct Question {
    settings::Confirmation confirmation;
    void (*on_confirm)(SystemSettings& app);
    bool (*on_event)(SystemSettings& app, uint32_t event) = nullptr;
};

template <const Question& kQuestion>
struct QuestionScene {
    void on_enter() {
        const auto lock = app.lock();
        settings::show_confirmation(app, kQuestion.confirmation, SceneEventConfirm,
                                    SceneEventCancel);
    }

    bool on_event(uint32_t event) {
        if (event == SceneEventConfirm) {
            kQuestion.on_confirm(app);
        } else if (event == SceneEventCancel) {
            app.back_out();
        } else {
            return kQuestion.on_event && kQuestion.on_event(app, event);
        }
        return true;
    }

    bool on_back() { return app.back_out(); }

    void on_exit() { app.clear(); }

    SystemSettings& app;
};

}  // namespace system_settings
