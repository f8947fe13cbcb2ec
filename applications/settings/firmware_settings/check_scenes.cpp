// Looking for an update, its result, the install dialog and the wait for enough charge.
#include <optional>

#include "applications/settings/firmware_settings/firmware_settings.h"
#include "lib/daxo/channel.h"
#include "lib/daxo/daxo.h"

namespace firmware_settings {

namespace {

// Takes the user from a check for updates to its result or to the install dialog, and from there
// to the installation or a wait for charge. Each scene builds its screen on entry and clears it on
// exit, and moves on by events sent to the app. Updater and power news arrives on other threads
// and is turned into such events, so that scene changes are made in on_event. The result screen
// takes its content from app.check_result_preset, which has to be filled before the switch to it.
constexpr daxo::Milliseconds kRetryWindow{10'000};
constexpr daxo::Milliseconds kResultShown{3000};

// The values are those of the updater's results, which lets on_state send state.result as the
// event without a translation.
enum CheckEvent : uint32_t {
    FirmwareSettingsCheckSceneEventAvailable = UpdaterCheckResultAvailable,
    FirmwareSettingsCheckSceneEventNotAvailable = UpdaterCheckResultNotAvailable,
    FirmwareSettingsCheckSceneEventFailure = UpdaterCheckResultFailure,
};
enum DialogEvent : uint32_t {
    FirmwareSettingsDialogSceneEventInstall,
    FirmwareSettingsDialogSceneEventCancel,
};
enum LowBatteryEvent : uint32_t {
    FirmwareSettingsLowBatterySceneEventChargeAmountUpdate,
    FirmwareSettingsLowBatterySceneEventUsbConnectionStateUpdate,
};

struct CheckScene {
    void on_enter() {
        {
            const auto lock = app.lock();
            settings::show_status(app, {settings::kSpinnerFront, "Checking..."},
                                  {settings::kSpinnerBack, "Checking for update..."});
        }
        // Only what comes after this check's request counts: an earlier check's end is not ours.
        UpdaterCheckState present;
        // Subscribed before the check is requested, so that even a check that ends at once is
        // reported. The state written to present is left unread.
        subscription.emplace(updater_get_check_state(app.updater), &present,
                             daxo::bind<&CheckScene::on_state>(this));
        // Failures are retried until the window closes. A server that accepts and then says
        // nothing would keep one check going for as long as the download's own limits allow, so
        // the window's end is a failure too.
        app.run_later(kRetryWindow, daxo::bind<&CheckScene::show_failure>(this));
        updater_check_for_update(app.updater);
    }

    /// On the updater's thread.
    void on_state(const UpdaterCheckState& state) {
        // Progress news is passed over; the result is taken only when the check has stopped.
        if (state.event == UpdaterCheckEventStop) app.send(state.result);
    }

    // Runs when the retry window closes. If checks fail after 2 and 5 seconds, on_event starts
    // another each time, and this screen appears at 10 seconds whatever the last one is doing.
    void show_failure() {
        CheckResultPreset& preset = app.check_result_preset;
        preset.front_image = settings::kErrorFront;
        preset.front_text = "Unable to check";
        preset.back_image = settings::kErrorBack;
        preset.back_primary_text = "Unable to check\nfor update";
        // The preset is shared, so the detail is emptied here; otherwise a version line from an
        // earlier check could appear under the error.
        daxo_string_reset(preset.back_detail_text);
        app.replace(FirmwareSettingsSceneIdxCheckResult);
    }

    bool on_event(uint32_t event) {
        CheckResultPreset& preset = app.check_result_preset;
        switch (event) {
        case FirmwareSettingsCheckSceneEventAvailable:
            // Replaces this scene instead of opening on top of it, so that going back from the
            // dialog does not start a new check.
            app.replace(FirmwareSettingsSceneIdxDialog);
            return true;
        case FirmwareSettingsCheckSceneEventNotAvailable:
            preset.front_image = settings::kCheckmarkFront;
            preset.front_text = "Up to date";
            preset.back_image = settings::kCheckmarkBack;
            preset.back_primary_text = "Firmware is up to date";
            daxo_string_printf(preset.back_detail_text, "Current version %s",
                               updater_get_active_version());
            app.replace(FirmwareSettingsSceneIdxCheckResult);
            return true;
        case FirmwareSettingsCheckSceneEventFailure:
            // The window's end leaves this scene, so it is still open here.
            updater_check_for_update(app.updater);
            return true;
        default: return false;
        }
    }

    void on_exit() {
        // Ends the updater's news to this scene before its screen is cleared.
        subscription.reset();
        app.clear();
    }

    FirmwareSettings& app;
    std::optional<daxo::Subscription<UpdaterCheckState>> subscription;
};

struct CheckResultScene {
    void on_enter() {
        const CheckResultPreset& preset = app.check_result_preset;
        {
            const auto lock = app.lock();
            // An empty detail is passed as null, meaning no detail line. That is the case after a
            // failure, while "Up to date" comes with the current version.
            const char* detail =
                preset.back_detail_text.view().empty() ? nullptr : preset.back_detail_text.c_str();
            settings::show_status(app, {preset.front_image, preset.front_text},
                                  {preset.back_image, preset.back_primary_text, detail});
        }
        app.run_later(kResultShown, daxo::bind<&CheckResultScene::done>(this));
    }

    // This scene took the place of the check scene, so going back leads to whatever the check was
    // opened from.
    void done() { app.back(); }
    void on_exit() { app.clear(); }

    FirmwareSettings& app;
};

struct DialogScene {
    void on_enter() {
        const daxo::String version;
        // The url and sha256 are members because on_event needs them for the installation, after
        // this method has returned. Both are filled in again at each entry.
        UpdateCheckInfo info{.version = version, .url = url, .sha256 = sha256};
        updater_get_check_info(app.updater, &info);
        const auto lock = app.lock();
        settings::show_confirmation(
            app,
            {.text = "Update available",
             .action = "Install",
             .action_color = settings::kGreen,
             .preselected = 0,
             .detail = nullptr,
             .front_icon = "/ext/apps_assets/firmware_settings/images/download_front_8x8.image",
             .back_detail = version.c_str()},
            FirmwareSettingsDialogSceneEventInstall, FirmwareSettingsDialogSceneEventCancel);
    }

    bool on_event(uint32_t event) {
        if (event == FirmwareSettingsDialogSceneEventCancel) {
            // With the main scene below, as after a check started from the menu, the stack returns
            // to it. If the app opened straight on this dialog there is no main scene to return
            // to, so the dialog is replaced by a new one.
            if (!scene_manager_search_and_switch_to_previous_scene(app.scenes(),
                                                                   FirmwareSettingsSceneIdxMain)) {
                app.replace(FirmwareSettingsSceneIdxMain);
            }
            return true;
        }
        if (event != FirmwareSettingsDialogSceneEventInstall) return false;
        switch (updater_session_start(app.updater)) {
        case UpdaterStatusOk:
            // The update screens take over from here, and the updater ends the session.
            updater_install_from_url(app.updater, url.c_str(), sha256.c_str());
            break;
        // Opened on top of the dialog, so that going back from there returns here and Install can
        // be chosen again.
        case UpdaterStatusBatteryLow: app.open(FirmwareSettingsSceneIdxLowBattery); break;
        default: break;  // Another session is at work; the dialog stays.
        }
        return true;
    }

    bool on_back() { return app.back_or_leave(); }
    void on_exit() { app.clear(); }

    FirmwareSettings& app;
    daxo::String url;
    daxo::String sha256;
};

struct LowBatteryScene {
    void on_enter() {
        // Subscribed before show reads the USB state, so that a cable plugged in between the two
        // still brings an event and a redraw.
        power_events.emplace(power_get_pubsub(app.power),
                             daxo::bind<&LowBatteryScene::on_power>(this));
        show();
    }

    void show() {
        const bool usb = power_is_usb_connected(app.power);
        const auto lock = app.lock();
        // show runs again at each change of the USB connection, so the previous screen has to go
        // first.
        app.clear_windows();
        settings::show_status(
            app,
            {usb ? "/ext/apps_assets/shared/images/charging_battery_front_8x8.image"
                 : "/ext/apps_assets/shared/images/low_battery_front_8x8.image",
             usb ? "Charging to 40%\nto start update" : "Charge device up\nto 40% to update"},
            {settings::kErrorBack, usb ? "Battery charging..." : "Charge your Zelpora",
             usb ? "You can start update at 40%" : "40% needed to start update"});
    }

    /// On the power thread.
    void on_power(const PowerEvent& event) {
        if (event.type == PowerEventChargeAmountUpdate) {
            app.send(FirmwareSettingsLowBatterySceneEventChargeAmountUpdate);
        } else if (event.type == PowerEventUsbConnectionStateUpdate) {
            app.send(FirmwareSettingsLowBatterySceneEventUsbConnectionStateUpdate);
        }
    }

    bool on_event(uint32_t event) {
        if (event == FirmwareSettingsLowBatterySceneEventChargeAmountUpdate) {
            // The updater decides when the charge is enough; the 40% in the texts is fixed wording
            // and takes no part. Any status other than low battery returns to the dialog, where
            // Install makes its own attempt to start a session.
            if (updater_get_allowance_status(app.updater) != UpdaterStatusBatteryLow) app.back();
            return true;
        }
        if (event != FirmwareSettingsLowBatterySceneEventUsbConnectionStateUpdate) return false;
        show();
        return true;
    }

    void on_exit() {
        // Ends the power events before the screen is cleared.
        power_events.reset();
        app.clear();
    }

    FirmwareSettings& app;
    std::optional<daxo::Subscription<PowerEvent>> power_events;
};

}  // namespace

constinit const Scene check_scene = settings::scene<CheckScene, FirmwareSettings>();
constinit const Scene check_result_scene = settings::scene<CheckResultScene, FirmwareSettings>();
constinit const Scene dialog_scene = settings::scene<DialogScene, FirmwareSettings>();
constinit const Scene low_battery_scene = settings::scene<LowBatteryScene, FirmwareSettings>();

}  // namespace firmware_settings
