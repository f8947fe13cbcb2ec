// Whether the device is on Wi-Fi, on which network and at which address, and the way to forget it.
#include <optional>

#include "applications/settings/wifi_settings/wifi_model.h"
#include "applications/settings/wifi_settings/wifi_views.h"
#include "lib/settings_helpers/settings_views.h"

namespace {

constexpr char kAppId[] = "wifi_settings";

enum SceneId : uint32_t {
    SceneIdNotConnected,
    SceneIdState,
    SceneIdMenu,
    SceneIdInfo,
    SceneIdForget,
    SceneIdDisconnecting,
};

constexpr uint32_t AppEventWifiStateChange = 1;
enum SceneEvent : uint32_t {
    SceneEventOpenMenu = 2,
    SceneEventMenuInfo = 2,
    SceneEventMenuForget = 3,
    SceneEventExit = 2,
    SceneEventConfirm = 2,
    SceneEventCancel = 3,
};

struct WifiSettings;

struct NotConnectedScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();

    WifiSettings& app;
    Widget* back_view = nullptr;  ///< Above the navigation bar, on the System layer.
};

struct StateScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();

    WifiSettings& app;
    WifiStateView views[GuiDisplayIdMax] = {};

private:
    void refresh();
};

struct MenuScene {
    void on_enter();
    bool on_event(uint32_t event);
    void on_exit();

    WifiSettings& app;
};

struct InfoScene {
    void on_enter();
    bool on_event(uint32_t event);
    void on_exit();

    WifiSettings& app;
    WifiInfoView views[GuiDisplayIdMax] = {};

private:
    void refresh();
};

struct ForgetScene {
    void on_enter();
    bool on_event(uint32_t event);
    void on_exit();

    WifiSettings& app;
};

struct DisconnectingScene {
    void on_enter();
    bool on_event(uint32_t) { return true; }
    bool on_back() { return true; }
    void on_exit();

    WifiSettings& app;

private:
    void forget();
};

extern const Scene not_connected_scene, state_scene, menu_scene, info_scene, forget_scene,
    disconnecting_scene;
constexpr SceneArray wifi_settings_scenes[] = {&not_connected_scene, &state_scene,
                                               &menu_scene,          &info_scene,
                                               &forget_scene,        &disconnecting_scene};
constexpr settings::ShellLayout kLayout{
    .scenes = wifi_settings_scenes, .location = "WI-FI", .tag = "WifiSettings"};

struct WifiSettings : settings::Shell {
    WifiSettings() : Shell(kLayout, this) {}

    void run() {
        const uint32_t first =
            model.state() == WifiModelStateNotConfigured ? SceneIdNotConnected : SceneIdState;
        Shell::run({&first, 1});
    }

    void on_wifi_change() { send_app(AppEventWifiStateChange); }

    /// The scenes that lose their meaning when the network is forgotten.
    bool on_lost_configuration() {
        if (model.state() != WifiModelStateNotConfigured) return false;
        replace(SceneIdNotConnected);
        return true;
    }

    void clear() {
        const auto lock = this->lock();
        clear_windows();
    }

    WifiModel model{daxo::bind<&WifiSettings::on_wifi_change>(this)};
};

constexpr settings::KeyBinding kOpenMenu[] = {{InputKeyOk, SceneEventOpenMenu},
                                              {InputKeyStart, SceneEventOpenMenu}};
constexpr settings::KeyBinding kExit[] = {{InputKeyOk, SceneEventExit},
                                          {InputKeyStart, SceneEventExit}};

// Not set up

void NotConnectedScene::on_enter() {
    const auto lock = app.lock();
    settings::show_status(app,
                          {"/ext/apps_assets/wifi_settings/images/wifi_front_gray_8x8.image",
                           "Connect Wi-Fi via\nPC or VESK App"},
                          {nullptr, ""});
    back_view =
        wifi_not_connected_view_alloc(gui_get_root(app.gui(), GuiLayerIdSystem, GuiDisplayIdBack));
}

bool NotConnectedScene::on_event(uint32_t event) {
    if (event != AppEventWifiStateChange) return false;
    if (app.model.state() == WifiModelStateConnected) app.replace(SceneIdState);
    return true;
}

bool NotConnectedScene::on_back() {
    app.leave(kAppId);
    return true;
}

void NotConnectedScene::on_exit() {
    const auto lock = app.lock();
    app.clear_windows();
    widget_free(std::exchange(back_view, nullptr));
}

// Joined, or trying

void StateScene::on_enter() {
    {
        const auto lock = app.lock();
        app.bind_keys(kOpenMenu);
        for (const GuiDisplayId display : kGuiDisplays) {
            views[display] = wifi_state_view_alloc(app.window(display), display);
        }
    }
    refresh();
}

void StateScene::refresh() {
    char ssid[kWifiSsidSize];
    app.model.ssid(ssid);
    const bool is_connected = app.model.state() == WifiModelStateConnected;
    const auto lock = app.lock();
    for (const GuiDisplayId display : kGuiDisplays) {
        wifi_state_view_set_state(views[display], display, is_connected, ssid);
    }
}

bool StateScene::on_event(uint32_t event) {
    if (event == AppEventWifiStateChange) {
        if (!app.on_lost_configuration()) refresh();
        return true;
    }
    if (event != SceneEventOpenMenu) return false;
    app.open(SceneIdMenu);
    return true;
}

bool StateScene::on_back() {
    app.leave(kAppId);
    return true;
}

void StateScene::on_exit() {
    app.clear();
}

// The menu

constexpr settings::ListItem kMenuItems[] = {{"View IP address", SceneEventMenuInfo},
                                             {"Forget network", SceneEventMenuForget}};

void MenuScene::on_enter() {
    const auto lock = app.lock();
    settings::show_list(app, kMenuItems);
}

bool MenuScene::on_event(uint32_t event) {
    switch (event) {
    case AppEventWifiStateChange: app.on_lost_configuration(); return true;
    case SceneEventMenuInfo: app.open(SceneIdInfo); return true;
    case SceneEventMenuForget: app.open(SceneIdForget); return true;
    default: return false;
    }
}

void MenuScene::on_exit() {
    app.clear();
}

// The address

void InfoScene::on_enter() {
    {
        const auto lock = app.lock();
        app.bind_keys(kExit);
        for (const GuiDisplayId display : kGuiDisplays) {
            views[display] = wifi_info_view_alloc(app.window(display), display);
        }
    }
    refresh();
}

void InfoScene::refresh() {
    char address[16];
    app.model.ip(address);
    const bool is_connected = app.model.state() == WifiModelStateConnected;
    const auto lock = app.lock();
    for (const WifiInfoView& view : views) wifi_info_view_set_address(view, is_connected, address);
}

bool InfoScene::on_event(uint32_t event) {
    if (event == AppEventWifiStateChange) {
        if (!app.on_lost_configuration()) refresh();
        return true;
    }
    if (event != SceneEventExit) return false;
    app.back();
    return true;
}

void InfoScene::on_exit() {
    app.clear();
}

// Forgetting

void ForgetScene::on_enter() {
    const auto lock = app.lock();
    settings::show_confirmation(app, {"Forget network?", "Forget", settings::kRed, 0},
                                SceneEventConfirm, SceneEventCancel);
}

bool ForgetScene::on_event(uint32_t event) {
    if (event == SceneEventConfirm) app.replace(SceneIdDisconnecting);
    if (event == SceneEventCancel) app.back();
    return event == SceneEventConfirm || event == SceneEventCancel;
}

void ForgetScene::on_exit() {
    app.clear();
}

void DisconnectingScene::on_enter() {
    {
        const auto lock = app.lock();
        settings::show_progress(app, "Disconnecting...");
    }
    // The screen is drawn while the service takes its time.
    app.run_later(daxo::Milliseconds{0}, daxo::bind<&DisconnectingScene::forget>(this));
}

void DisconnectingScene::forget() {
    app.model.forget();
    app.leave(kAppId);
}

void DisconnectingScene::on_exit() {
    app.clear();
}

constinit const Scene not_connected_scene = settings::scene<NotConnectedScene, WifiSettings>();
constinit const Scene state_scene = settings::scene<StateScene, WifiSettings>();
constinit const Scene menu_scene = settings::scene<MenuScene, WifiSettings>();
constinit const Scene info_scene = settings::scene<InfoScene, WifiSettings>();
constinit const Scene forget_scene = settings::scene<ForgetScene, WifiSettings>();
constinit const Scene disconnecting_scene = settings::scene<DisconnectingScene, WifiSettings>();

void describe(SettingsAppDescriptor* descriptor) {
    constexpr const char* kIcons[][2] = {
        {"/ext/apps_assets/wifi_settings/images/wifi_front_gray_8x8.image",
         "/ext/apps_assets/wifi_settings/images/wifi_back_11x11.image"},
        {"/ext/apps_assets/wifi_settings/images/wifi_front_error_8x8.image",
         "/ext/apps_assets/wifi_settings/images/wifi_back_error_11x11.image"},
        {"/ext/apps_assets/wifi_settings/images/wifi_front_ok_8x8.image",
         "/ext/apps_assets/wifi_settings/images/wifi_back_ok_11x11.image"},
    };
    const WifiModel model;
    const auto& icons = kIcons[model.state()];
    settings_app_descriptor_set(descriptor, "Wi-Fi", icons[0], icons[1]);
}

}  // namespace

int32_t wifi_settings_entry(void* arg) {
    return settings::entry<WifiSettings, describe>(arg);
}
