// Pairing a phone, and forgetting the paired one.
#include "applications/settings/ble_settings/ble_model.h"
#include "lib/settings_helpers/attention_lights.h"
#include "lib/settings_helpers/settings_views.h"

namespace {

constexpr char kTag[] = "BleSettings";
constexpr char kAppId[] = "ble_settings";
constexpr daxo::Milliseconds kConnectedShown{3000};

// In the same order as kScenes: the ids count from 0 and the shell is given the scenes as that
// array. A new scene has to be added at the same place in both.
enum SceneId : uint32_t {
    SceneIdPairingMode,
    SceneIdConnected,
    SceneIdForgetDevice,
    SceneIdForgetDeviceConfirm,
};

// Matches BleModelStateEvent, shifted up by one, so on_model() can convert by adding. A change to
// the order of either enum breaks that.
enum PairingEvent : uint32_t {
    SceneEventBlePairingEvent = 1,
    SceneEventDeviceNameChangedEvent,
    SceneEventBlePairingTimeout,
};
// Event numbers belong to a scene. The value 1 is used again by the scenes below with other
// meanings, and each on_event() knows just its own.
constexpr uint32_t SceneEventBleConnectedTimeoutExpiredEvent = 1;
constexpr uint32_t SceneEventRemovePairing = 1;
enum ConfirmEvent : uint32_t { SceneEventRemovePairingConfirm = 1, SceneEventRemovePairingCancel };

struct BleSettings;

// Shown while no phone is paired. It leaves for the Connected scene when one is, and for the menu
// on a time-out or on back.
struct PairingScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();

    BleSettings& app;
    // Set by on_enter() and valid until on_exit() clears the windows. show_name() writes to it
    // without a check.
    StatusView* back_status = nullptr;

private:
    void show_name();
    static void on_model(BleModelStateEvent event, void* app);
};

// A short confirmation that closes itself after kConnectedShown, or sooner on back.
struct ConnectedScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();

    BleSettings& app;

private:
    void on_shown();
};

struct ForgetScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();

    BleSettings& app;
};

// Asks before the bond is removed. Unlike the other three scenes it defines no on_back() of its
// own.
struct ConfirmScene {
    void on_enter();
    bool on_event(uint32_t event);
    void on_exit();

    BleSettings& app;
};

// Declared ahead of their definitions at the end, because kScenes needs their addresses while the
// definitions need the complete scene and app types.
extern const Scene pairing_scene, connected_scene, forget_scene, confirm_scene;
constexpr SceneArray kScenes[] = {&pairing_scene, &connected_scene, &forget_scene, &confirm_scene};
constexpr settings::ShellLayout kLayout{
    .scenes = kScenes, .location = "BLUETOOTH", .handles_signals = false, .tag = kTag};

struct BleSettings : settings::Shell {
    BleSettings() : Shell(kLayout, this) {}

    void run() {
        // With no known state there is no telling which scene fits, so the app asks to leave and
        // runs without one.
        if (!model.ready()) {
            DAXO_LOG_D(kTag, "Ble not ready");
            leave_to_menu();
            return run_without_scene();
        }
        // A paired phone, connected or not, leads to the forget list. Otherwise pairing starts
        // right away.
        const uint32_t first = model.is_device_paired() ? SceneIdForgetDevice : SceneIdPairingMode;
        Shell::run({&first, 1});
    }

    void leave_to_menu() { leave(kAppId); }

    // Takes the UI lock itself, so the scenes call it without holding that lock.
    void clear() {
        const auto lock = this->lock();
        clear_windows();
    }

    // The base class is built before this member and destroyed after it, so the loop is there for
    // the pairing timer's whole life.
    BleModel model{loop()};
    settings::AttentionLights lights;
};

// Waiting for a phone

void PairingScene::on_model(BleModelStateEvent event, void* app) {
    // Guards the sum below: an event added to the model without a counterpart in PairingEvent
    // stops here instead of being sent as an unknown number.
    daxo_check(event <= BleModelStateEventPairingTimeout);
    // Runs partly on the service's thread, so it touches no scene state and just sends. A name
    // change, for example, is 1 in the model and becomes 1 + 1 = 2,
    // SceneEventDeviceNameChangedEvent.
    static_cast<BleSettings*>(app)->send(uint32_t{SceneEventBlePairingEvent} + event);
}

void PairingScene::on_enter() {
    // Set before start(), so a change that start() brings about is already reported.
    app.model.set_state_callback(on_model, &app);
    app.model.start();
    {
        const auto lock = app.lock();
        const settings::StatusViews views = settings::show_status(
            app,
            {"/ext/apps_assets/ble_settings/animations/ble_pairing_8x8.anim", "Pairing mode..."},
            {"/ext/apps_assets/ble_settings/images/ble_back_white_11x11.image", "Pairing mode..."});
        back_status = views.back;
    }
    // Needs back_status from the block above, and runs after that block because it takes the UI
    // lock itself.
    show_name();
    app.lights.blink(settings::kBlue);
}

// Reads and formats the name before taking the UI lock, which is then held just for the label.
// Serves both the first display and later name changes.
void PairingScene::show_name() {
    const daxo::String name;
    app.model.name(name);
    const daxo::String line;
    daxo_string_printf(line, "Device name: %s", name.c_str());
    const auto lock = app.lock();
    status_view_set_auxiliary_text(back_status, line.c_str());
}

bool PairingScene::on_event(uint32_t event) {
    switch (event) {
    case SceneEventBlePairingEvent:
        // The event says that something changed, not what. While the status is still advertising,
        // for instance, the scene stays.
        if (!app.model.is_device_paired()) return false;
        app.open(SceneIdConnected);
        return true;
    case SceneEventDeviceNameChangedEvent: show_name(); return true;
    case SceneEventBlePairingTimeout: app.leave_to_menu(); return true;
    default: return false;
    }
}

bool PairingScene::on_back() {
    app.leave_to_menu();
    return true;
}

void PairingScene::on_exit() {
    // A phone that has just paired needs the radio, so just the waiting time ends. If the scene is
    // left for any other reason, by back or time-out, pairing is closed as well.
    if (app.model.is_device_paired()) {
        app.model.end_pairing_time();
    } else {
        app.model.stop();
    }
    app.model.set_state_callback(nullptr, nullptr);
    app.clear();
    // The windows are gone after clear(), so the pointer must not outlive them.
    back_status = nullptr;
    app.lights.off();
}

// Paired

void ConnectedScene::on_enter() {
    {
        const auto lock = app.lock();
        settings::show_status(app, {settings::kCheckmarkFront, "Connected"},
                              {settings::kCheckmarkBack, "Connected"});
    }
    // The scene does not leave from the timer's function: on_shown() sends an event, and
    // on_event() does the leaving.
    app.run_later(kConnectedShown, daxo::bind<&ConnectedScene::on_shown>(this));
}

void ConnectedScene::on_shown() {
    app.send(SceneEventBleConnectedTimeoutExpiredEvent);
}

bool ConnectedScene::on_event(uint32_t event) {
    if (event != SceneEventBleConnectedTimeoutExpiredEvent) return false;
    app.leave_to_menu();
    return true;
}

bool ConnectedScene::on_back() {
    app.leave_to_menu();
    return true;
}

void ConnectedScene::on_exit() {
    app.clear();
}

// Forgetting

constexpr settings::ListItem kForgetItems[] = {{"Forget device", SceneEventRemovePairing}};

void ForgetScene::on_enter() {
    const auto lock = app.lock();
    settings::show_list(app, kForgetItems);
}

bool ForgetScene::on_event(uint32_t event) {
    if (event != SceneEventRemovePairing) return false;
    app.open(SceneIdForgetDeviceConfirm);
    return true;
}

bool ForgetScene::on_back() {
    app.leave_to_menu();
    return false;
}

void ForgetScene::on_exit() {
    app.clear();
}

void ConfirmScene::on_enter() {
    const auto lock = app.lock();
    // The two event numbers tell the answers apart in on_event().
    settings::show_confirmation(app, {"Forget device?", "Forget", settings::kRed, 0},
                                SceneEventRemovePairingConfirm, SceneEventRemovePairingCancel);
}

bool ConfirmScene::on_event(uint32_t event) {
    if (event == SceneEventRemovePairingCancel) {
        // Back to the list, with the bond untouched.
        app.back();
        return true;
    }
    if (event != SceneEventRemovePairingConfirm) return false;
    // A phone that keeps its bond keeps its way in: the owner must see that it is still there.
    if (!app.model.forget()) {
        app.back();
        return true;
    }
    // Reached after the bond is gone. Nothing is paired any more, so the service is stopped before
    // the app returns to the menu.
    app.model.stop();
    app.leave_to_menu();
    return true;
}

void ConfirmScene::on_exit() {
    app.clear();
}

// `constinit` makes the compiler refuse a scene that would need code to run at start-up, so the
// table is complete before anything uses it.
constinit const Scene pairing_scene = settings::scene<PairingScene, BleSettings>();
constinit const Scene connected_scene = settings::scene<ConnectedScene, BleSettings>();
constinit const Scene forget_scene = settings::scene<ForgetScene, BleSettings>();
constinit const Scene confirm_scene = settings::scene<ConfirmScene, BleSettings>();

// Picks the menu entry's icons from the Bluetooth status at the time of the call.
void describe(SettingsAppDescriptor* descriptor) {
    struct Icons {
        const char* front;
        const char* back;
    };
    // The model is a temporary without a loop, so it has no pairing timer and is gone after this
    // statement. The returned pointers are to string literals and stay valid.
    const auto icons = [](BleServiceStatus status) -> Icons {
        switch (status) {
        case BleServiceStatusAdvertising: return {"ble_front_8x8.image", "ble_back_11x11.image"};
        case BleServiceStatusConnectable:
            return {"ble_front_paired_8x8.image", "ble_back_pairing_11x11.image"};
        case BleServiceStatusConnected:
            return {"ble_front_checkmark_8x8.image", "ble_back_paired_11x11.image"};
        // Any other status gets the grey front icon, with the same back icon as advertising.
        default: return {"ble_front_gray_8x8.image", "ble_back_11x11.image"};
        }
    }(BleModel{}.state().status);
    const daxo::String front;
    const daxo::String back;
    // While advertising, this gives "/ext/apps_assets/ble_settings/images/ble_front_8x8.image".
    daxo_string_printf(front, "/ext/apps_assets/ble_settings/images/%s", icons.front);
    daxo_string_printf(back, "/ext/apps_assets/ble_settings/images/%s", icons.back);
    settings_app_descriptor_set(descriptor, "Bluetooth", front.c_str(), back.c_str());
}

}  // namespace

int32_t ble_settings_entry(void* arg) {
    return settings::entry<BleSettings, describe>(arg);
}
