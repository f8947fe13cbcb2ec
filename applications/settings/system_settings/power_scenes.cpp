// Shutting down, with USB unplugged first, and restarting.
#include "applications/settings/system_settings/system_settings.h"

namespace system_settings {

namespace {

constexpr uint32_t kSettleBeforeOffMs = 100;
constexpr uint32_t kRestartDelayMs = 2500;

constexpr Question kShutDownQuestion{
    .confirmation = {.text = "Shut down\ndevice??",
                     .action = "Yes",
                     .action_color = settings::kRed,
                     .preselected = 1,
                     .back_text = "Shut down device?"},
    .on_confirm =
        [](SystemSettings& app) {
            front_display_sleep_mode(app.front_display, true);
            daxo_delay_ms(kSettleBeforeOffMs);
            if (!power_off(app.power)) {
                front_display_sleep_mode(app.front_display, false);
                app.replace(SceneIdPowerUnplugUsb);
            }
        },
    .on_event =
        [](SystemSettings& app, uint32_t event) {
            if (event != AppEventPowerUsbConnectionEvent) return false;
            if (app.is_usb_connected()) app.replace(SceneIdPowerUnplugUsb);
            return true;
        },
};

struct UnplugUsbScene {
    void on_enter() {
        const auto lock = app.lock();
        settings::show_status(app,
                              {"/ext/apps_assets/settings/images/warning_front_8x8.image",
                               "Unplug USB cable\nto continue"},
                              {settings::kErrorBack, "Unplug USB cable\nto continue"});
    }

    bool on_event(uint32_t event) {
        if (event != AppEventPowerUsbConnectionEvent) return false;
        // Without USB, the owner is asked again.
        if (!app.is_usb_connected()) app.replace(SceneIdPowerShutDownConfirm);
        return true;
    }

    bool on_back() { return app.back_out(); }

    void on_exit() { app.clear(); }

    SystemSettings& app;
};

constexpr Question kRestartQuestion{
    .confirmation = {"Restart device?", "Restart", settings::kWhite, 1},
    .on_confirm = [](SystemSettings& app) { app.open(SceneIdPowerRestart); },
};

struct RestartScene {
    void on_enter() {
        {
            const auto lock = app.lock();
            settings::show_progress(app, "Restarting device");
        }
        // The screen stays drawn by the GUI while this thread waits for the end.
        daxo_delay_ms(kRestartDelayMs);
        power_reboot(app.power, PowerRebootNormal);
    }

    void on_exit() { app.clear(); }

    SystemSettings& app;
};

}  // namespace

constinit const Scene shut_down_confirm_scene =
    settings::scene<QuestionScene<kShutDownQuestion>, SystemSettings>();
constinit const Scene unplug_usb_scene = settings::scene<UnplugUsbScene, SystemSettings>();
constinit const Scene restart_confirm_scene =
    settings::scene<QuestionScene<kRestartQuestion>, SystemSettings>();
constinit const Scene restart_scene = settings::scene<RestartScene, SystemSettings>();

}  // namespace system_settings
