// Dev mode, and the factory reset with its battery check.
#include <atomic>

#include "applications/services/gui/modules/var_item_list.h"
#include "applications/services/sysctl/sysctl.h"
#include "applications/settings/system_settings/system_settings.h"
#include "applications/system/updater_cli/factory_reset.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace system_settings {

namespace {

constexpr uint32_t kBusyRetryMs = 5000;
constexpr uint32_t kResetDelayMs = 2500;
constexpr daxo::Milliseconds kFlagCheck{500};
constexpr uint32_t SceneEventDebugAppsChanged = kSceneEventFirst;

enum DebugApps : uint8_t { DebugAppsOff, DebugAppsOn };

struct DebugScene {
    void on_enter() {
        debug_apps = daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug) ? DebugAppsOn : DebugAppsOff;
        static constexpr const char* kValues[] = {"Off", "On"};
        const auto lock = app.lock();
        for (const GuiDisplayId display : kGuiDisplays) {
            VarItemList* list = var_item_list_alloc(app.window(display));
            items[display] = var_item_list_add_selector(
                list, "Dev mode", nullptr, kValues, std::size(kValues),
                display == GuiDisplayIdFront ? on_change : nullptr, this);
            var_item_set_value(items[display], debug_apps);
            widget_set_scrollbar_enabled(var_item_list_get_base(list), true);
        }
        app.run_later(kFlagCheck, daxo::bind<&DebugScene::follow_flag>(this));
    }

    /// On the GUI thread, under the UI lock.
    static void on_change(VarItem* item, void* scene) {
        auto* self = static_cast<DebugScene*>(scene);
        self->debug_apps = DebugApps(var_item_get_value(item));
        self->is_change_unstored = true;
        self->app.send(SceneEventDebugAppsChanged);
    }

    bool on_event(uint32_t event) {
        if (event == SceneEventDebugAppsChanged) {
            // The newest choice, which may have come after this event was sent.
            is_change_unstored = false;
            sysctl_set_debug_enabled(debug_apps == DebugAppsOn);
        }
        return true;
    }

    /// The shell can switch the flag too; the page shows what it is now.
    void follow_flag() {
        const DebugApps now =
            daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug) ? DebugAppsOn : DebugAppsOff;
        {
            // Under the lock that choices are made under, so that none comes in between.
            const auto lock = app.lock();
            if (!is_change_unstored && now != debug_apps) {
                debug_apps = now;
                for (VarItem* item : items) var_item_set_value(item, now);
            }
        }
        app.run_later(kFlagCheck, daxo::bind<&DebugScene::follow_flag>(this));
    }

    bool on_back() { return app.back_out(); }

    void on_exit() { app.clear(); }

    SystemSettings& app;
    VarItem* items[GuiDisplayIdMax] = {};
    std::atomic<DebugApps> debug_apps = DebugAppsOff;
    /// Set with `debug_apps` by a choice, cleared once this thread has stored it: until then the
    /// flag is older than the page.
    std::atomic<bool> is_change_unstored = false;
};

constexpr Question kFactoryResetQuestion{
    .confirmation = {.text = "Reset\ndevice?",
                     .action = "Reset",
                     .action_color = settings::kRed,
                     .preselected = 1,
                     .back_text = "Reset the device? All user\ndata will be erased",
                     .front_icon = settings::kErrorFront},
    .on_confirm =
        [](SystemSettings& app) {
            const bool is_low =
                updater_get_allowance_status(app.updater) == UpdaterStatusBatteryLow;
            app.open(is_low ? SceneIdLowBattery : SceneIdFactoryReset);
        },
};

struct FactoryResetScene {
    void on_enter() {
        {
            const auto lock = app.lock();
            app.show_nav_bar(lock, true);
            settings::show_progress(app, "Restarting device");
        }
        UpdaterStatus status;
        while ((status = updater_session_start(app.updater)) == UpdaterStatusVesk) {
            daxo_delay_ms(kBusyRetryMs);
        }
        if (status == UpdaterStatusBatteryLow) return app.replace(SceneIdLowBattery);
        // A refusal of another kind leaves the screen as it is.
        if (status != UpdaterStatusOk) return;
        daxo_delay_ms(kResetDelayMs);
        factory_reset_perform(app.updater, false);
        updater_session_stop(app.updater);
    }

    void on_exit() { app.clear(); }

    SystemSettings& app;
};

struct LowBatteryScene {
    void on_enter() { show(); }

    void show() {
        const bool usb = app.is_usb_connected();
        const auto lock = app.lock();
        app.clear_windows();
        settings::show_status(
            app,
            {usb ? "/ext/apps_assets/shared/images/charging_battery_front_8x8.image"
                 : "/ext/apps_assets/shared/images/low_battery_front_8x8.image",
             usb ? "Charging to 40%\nto continue" : "Charge device up\nto 40% to update"},
            {settings::kErrorBack, usb ? "Battery charging..." : "Charge your Zelpora",
             usb ? "You can continue at 40%" : "40% needed to start update"});
    }

    bool on_event(uint32_t event) {
        if (event == AppEventPowerChargeEvent) {
            if (updater_get_allowance_status(app.updater) != UpdaterStatusBatteryLow) app.back();
            return true;
        }
        if (event != AppEventPowerUsbConnectionEvent) return false;
        show();
        return true;
    }

    void on_exit() { app.clear(); }

    SystemSettings& app;
};

}  // namespace

constinit const Scene debug_scene = settings::scene<DebugScene, SystemSettings>();
constinit const Scene factory_reset_confirm_scene =
    settings::scene<QuestionScene<kFactoryResetQuestion>, SystemSettings>();
constinit const Scene factory_reset_scene = settings::scene<FactoryResetScene, SystemSettings>();
constinit const Scene low_battery_scene = settings::scene<LowBatteryScene, SystemSettings>();

}  // namespace system_settings
