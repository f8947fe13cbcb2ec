// Linking the device to a cloud account by a short code, the linked account, and unlinking it.
#include <atomic>
#include <cstring>

#include "applications/services/wifi/wifi.h"
#include "applications/settings/account_settings/account_model.h"
#include "applications/settings/account_settings/account_views.h"
#include "lib/daxo/lock.h"
#include "lib/settings_helpers/attention_lights.h"
#include "lib/settings_helpers/settings_views.h"

namespace {

constexpr char kTag[] = "AccountSettings";
constexpr char kAppId[] = "account_settings";
constexpr char kWifiApp[] = "wifi_settings";
// How long a requested code may take before the app shows the error scene.
constexpr daxo::Milliseconds kPinWait{3000};
/// How long "Connecting..." waits for the cloud before it says "Cannot connect".
constexpr daxo::Milliseconds kConnectingLimit{30'000};

// The index of each scene in kScenes, so the two orders must agree.
enum SceneId : uint32_t {
    SceneIdConnecting,
    SceneIdNotLinkedMenu,
    SceneIdLinkPin,
    SceneIdLinkedInfo,
    SceneIdLinkedMenu,
    SceneIdUnlink,
    SceneIdError,
};

// The first five follow AccountModelEvent in the same order, shifted by one, because on_model
// works them out by addition. A new model event needs its counterpart at the same place here. The
// scenes' own events start after the last app event, so one switch can handle both kinds.
enum AppEvent : uint32_t {
    AppEventAccountStateChange = 1,
    AppEventAccountLinkPin,
    AppEventAccountLinkPinTimeout,
    AppEventAccountLinkDone,
    AppEventAccountUnlinked,
    AppEventWifiDisconnected,
    AppEventSceneEventsStart,
};
constexpr uint32_t kSceneEvent = AppEventSceneEventsStart;
constexpr uint32_t kSceneEventCancel = AppEventSceneEventsStart + 1;

// Both keys send the same event, so a scene needs one case for its main action.
constexpr settings::KeyBinding kOkKeys[] = {{InputKeyOk, kSceneEvent},
                                            {InputKeyStart, kSceneEvent}};

struct AccountSettings;

struct ConnectingScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();
    void give_up();
    AccountSettings& app;
};

struct NotLinkedMenuScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();
    AccountSettings& app;
};

// Shows the pairing code and asks for a new one on a key press or when the countdown ends. It is
// opened on top of the not-linked menu, and has no on_back because the normal step back is what it
// needs.
struct LinkPinScene {
    void on_enter();
    bool on_event(uint32_t event);
    void on_exit();
    AccountSettings& app;
    // Indexed by display and filled in on_enter. on_event and ask use them to change the code
    // without building the screen again.
    LinkPinView views[GuiDisplayIdMax] = {};

private:
    void ask();
    static void on_countdown_end(void* app);
};

struct LinkedInfoScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();
    AccountSettings& app;
};

struct LinkedMenuScene {
    void on_enter();
    bool on_event(uint32_t event);
    void on_exit();
    AccountSettings& app;
};

struct UnlinkScene {
    void on_enter();
    bool on_event(uint32_t event);
    void on_exit();
    AccountSettings& app;
};

struct ErrorScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();
    AccountSettings& app;
};

// Declared ahead of their definitions, because kScenes needs their addresses while the scenes need
// the complete AccountSettings.
extern const Scene connecting_scene, not_linked_menu_scene, link_pin_scene, linked_info_scene,
    linked_menu_scene, unlink_scene, error_scene;
constexpr SceneArray kScenes[] = {&connecting_scene,  &not_linked_menu_scene, &link_pin_scene,
                                  &linked_info_scene, &linked_menu_scene,     &unlink_scene,
                                  &error_scene};
constexpr settings::ShellLayout kLayout{.scenes = kScenes, .location = "ACCOUNT", .tag = kTag};

// The app and what its scenes share. Callbacks of the services do not touch the scenes: they post
// app events, which the loop passes first to on_app_event and then to the present scene. A pairing
// code takes the same way, through received_pin_ under pin_lock_ into link_pin.
struct AccountSettings : settings::Shell {
    AccountSettings() : Shell(kLayout, this) {
        set_app_event_handler(daxo::bind<&AccountSettings::on_app_event>(this));
    }

    void run() {
        // The link is tested before the network, so a linked account can be shown without a
        // connection. After that, missing Wi-Fi leads to the Wi-Fi app, a connected cloud without
        // a link to the menu, and anything else to the wait for the cloud.
        if (model.is_linked()) return run_first(SceneIdLinkedInfo);
        if (is_wifi_disconnected()) {
            start_app(kWifiApp);
            return run_without_scene();
        }
        run_first(model.state() == AccountModelStateConnectedNotLinked ? SceneIdNotLinkedMenu
                                                                       : SceneIdConnecting);
    }

    void leave_to_menu() { leave(kAppId); }
    void clear() {
        // The "this->" is needed: inside its own initialiser the plain name would mean the new
        // variable and not the method.
        const auto lock = this->lock();
        clear_windows();
    }

    void short_email(DaxoString* out) {
        const daxo::String email;
        model.email(email);
        account_settings_get_short_email(email.c_str(), out);
    }

    /// Asks for a code, and gives up on it after a while.
    void request_link_pin() {
        // A code that arrives within 3000 ms stops this timer in on_app_event. Otherwise
        // on_pin_timeout sends the event that takes LinkPinScene to the error. A refused request
        // ends the same way.
        pin_timeout_.start(kPinWait);
        model.request_link_pin();
    }

    // The loop's own copy of the code, which the scene reads without pin_lock_. on_app_event fills
    // it before the scene hears of the code.
    char link_pin[kAccountPinLength + 1] = {};
    int64_t pin_valid_until = 0;
    settings::AttentionLights lights;
    AccountModel model{on_model, this};

private:
    void run_first(uint32_t scene) { Shell::run({&scene, 1}); }

    /// No network to join: one that is still being joined may yet bring the cloud.
    bool is_wifi_disconnected() {
        WifiInfo info;
        // A failed query counts as disconnected. The test order matters: `info` has no initial
        // value here and is read only after the query has succeeded.
        return wifi_get_info(wifi_, &info) != WifiStatusOk || info.state == WifiStateDisconnected;
    }

    /// On the MQTT thread.
    static void on_model(AccountModelEvent event, const char* pin, int64_t expires_at, void* app) {
        auto* self = static_cast<AccountSettings*>(app);
        if (event == AccountModelEventPinGot) {
            // The code has to be copied, as it is valid during this call only. It is stored before
            // the event is sent, so that on_app_event finds it.
            const daxo::Lock hold{self->pin_lock_};
            // Copies four characters at most and leaves the fifth byte at its initial zero, so the
            // text is always terminated. A shorter code is padded with zeros, and nothing of an
            // earlier one remains behind it.
            strncpy(self->received_pin_, pin, kAccountPinLength);
            self->received_until_ = expires_at;
        }
        // PinGot is 1, so it becomes 1 + 1 = 2, AppEventAccountLinkPin. LinkDone is 3 and becomes
        // 4.
        self->send_app(uint32_t{AppEventAccountStateChange} + event);
    }

    void on_wifi(const WifiInfo& info) {
        const bool is_disconnected = info.state == WifiStateDisconnected;
        // Reports the change to disconnected and not each message that says so: disconnected,
        // connected, disconnected sends one event, at the third message. The first one is silent
        // because was_disconnected_ starts as true; run() looks at the initial state itself.
        if (is_disconnected && !was_disconnected_) send_app(AppEventWifiDisconnected);
        was_disconnected_ = is_disconnected;
    }

    void on_pin_timeout() { send_app(AppEventAccountLinkPinTimeout); }

    /// Keeps what comes with an event before the scene sees it.
    bool on_app_event(uint32_t event) {
        if (event == AppEventAccountLinkPin) {
            pin_timeout_.stop();
            // The MQTT thread may be storing a newer code. The lock keeps the code and its expiry
            // time together as a pair, and all five bytes are copied, the final zero included.
            const daxo::Lock hold{pin_lock_};
            memcpy(link_pin, received_pin_, sizeof(link_pin));
            pin_valid_until = received_until_;
        }
        // False leaves the event unhandled, so the scene gets it too and can show the code.
        return false;
    }

    daxo::Record<Wifi> wifi_{RECORD_WIFI};
    daxo::Mutex pin_lock_;
    char received_pin_[kAccountPinLength + 1] = {};
    int64_t received_until_ = 0;
    daxo::LoopTimer pin_timeout_{loop(), daxo::bind<&AccountSettings::on_pin_timeout>(this)};
    bool was_disconnected_ = true;  ///< The present state is no change.
    // Declared after was_disconnected_, so that the flag has its value before on_wifi can run.
    // Members are destroyed in reverse order, so the subscription also ends before the flag and
    // the Wi-Fi record go.
    daxo::Subscription<WifiInfo> wifi_subscription_{wifi_get_state(wifi_),
                                                    daxo::bind<&AccountSettings::on_wifi>(this)};
};

// Waiting for the cloud

void ConnectingScene::on_enter() {
    {
        const auto lock = app.lock();
        settings::show_progress(app, "Connecting...");
    }
    // A cloud that never answers would keep the spinner for ever.
    app.run_later(kConnectingLimit, daxo::bind<&ConnectingScene::give_up>(this));
}

void ConnectingScene::give_up() {
    // The error takes the place of this scene, so no spinner is left beneath it to come back to.
    app.replace(SceneIdError);
}

bool ConnectingScene::on_event(uint32_t event) {
    switch (event) {
    case AppEventAccountStateChange: {
        // The event says only that something changed, so the state is asked for here. While it is
        // still "not connected", neither line applies and the spinner stays.
        const AccountModelState state = app.model.state();
        if (state == AccountModelStateConnectedNotLinked) app.replace(SceneIdNotLinkedMenu);
        if (state == AccountModelStateConnectedLinked) app.replace(SceneIdLinkedInfo);
        return true;
    }
    case AppEventWifiDisconnected: app.start_app(kWifiApp); return true;
    default: return false;
    }
}

bool ConnectingScene::on_back() {
    app.leave_to_menu();
    return false;
}

void ConnectingScene::on_exit() {
    app.clear();
}

// Not linked

constexpr settings::ListItem kNotLinkedItems[] = {{"Get pairing code", kSceneEvent}};

void NotLinkedMenuScene::on_enter() {
    const auto lock = app.lock();
    settings::show_list(app, kNotLinkedItems);
}

bool NotLinkedMenuScene::on_event(uint32_t event) {
    switch (event) {
    case kSceneEvent:
        // This menu does not follow state changes, so what was true when it was shown may be out
        // of date by the time of the press. An account linked meanwhile is shown at once, a code
        // is requested only with the cloud connected, and otherwise the app waits for the
        // connection again.
        if (app.model.is_linked()) {
            app.replace(SceneIdLinkedInfo);
        } else if (app.model.state() == AccountModelStateConnectedNotLinked) {
            app.open(SceneIdLinkPin);
        } else {
            app.replace(SceneIdConnecting);
        }
        return true;
    // The way to the account leads through the connecting scene, which opens it when a state
    // change reports the link.
    case AppEventAccountLinkDone: app.replace(SceneIdConnecting); return true;
    case AppEventWifiDisconnected: app.start_app(kWifiApp); return true;
    default: return false;
    }
}

bool NotLinkedMenuScene::on_back() {
    app.leave_to_menu();
    return false;
}

void NotLinkedMenuScene::on_exit() {
    app.clear();
}

// The pairing code

void LinkPinScene::on_countdown_end(void* app) {
    // The context is the app, as given in on_enter. The end of the countdown sends the same event
    // as the OK key, so an expired code is replaced without a key press.
    static_cast<AccountSettings*>(app)->send(kSceneEvent);
}

void LinkPinScene::on_enter() {
    {
        const auto lock = app.lock();
        app.bind_keys(kOkKeys);
        for (const GuiDisplayId display : kGuiDisplays) {
            views[display] = link_pin_view_alloc(app.window(display), display);
            // No code and no expiry time: the view has nothing to show until the answer comes.
            link_pin_view_set_state(views[display], nullptr, 0);
        }
        // Both displays show the code, but one callback is enough. With two, each expiry would ask
        // for two codes.
        link_pin_view_set_callback(views[GuiDisplayIdFront], on_countdown_end, &app);
    }
    app.lights.blink(settings::kWhite);
    // Requested after the block above has released the UI lock, and with the views in place for
    // the answer.
    app.request_link_pin();
}

// Asks for another code while the scene stays open. The old code is taken off both displays first,
// so nobody types in one that is about to be replaced.
void LinkPinScene::ask() {
    {
        const auto lock = app.lock();
        for (const LinkPinView& view : views) link_pin_view_set_state(view, nullptr, 0);
    }
    app.request_link_pin();
}

bool LinkPinScene::on_event(uint32_t event) {
    switch (event) {
    case AppEventAccountLinkPin: {
        const auto lock = app.lock();
        for (const LinkPinView& view : views) {
            // on_app_event has already copied the code and its expiry time into the app, so both
            // belong to this event or to a newer code.
            link_pin_view_set_state(view, app.link_pin, app.pin_valid_until);
        }
        return true;
    }
    // Comes from OK, from Start or from the end of the countdown.
    case kSceneEvent: ask(); return true;
    case AppEventAccountLinkPinTimeout: app.replace(SceneIdError); return true;
    case AppEventAccountLinkDone: app.replace(SceneIdConnecting); return true;
    case AppEventWifiDisconnected: app.start_app(kWifiApp); return true;
    default: return false;
    }
}

void LinkPinScene::on_exit() {
    app.clear();
    // The blinking belongs to the app and not to the windows, so clearing them does not stop it.
    app.lights.off();
}

// Linked

void LinkedInfoScene::on_enter() {
    const daxo::String email;
    // Fetched before the UI lock is taken, so the question to the MQTT service does not hold up
    // the screens.
    app.short_email(email);
    const auto lock = app.lock();
    app.bind_keys(kOkKeys);
    for (const GuiDisplayId display : kGuiDisplays) {
        account_info_view_set_state(account_info_view_alloc(app.window(display), display),
                                    email.c_str());
    }
}

// A lost Wi-Fi connection is not handled here, in keeping with run(), which shows a linked account
// without a network too.
bool LinkedInfoScene::on_event(uint32_t event) {
    switch (event) {
    case kSceneEvent: app.open(SceneIdLinkedMenu); return true;
    case AppEventAccountUnlinked:
        // The account is gone: showing it as connected would be wrong.
        app.replace(SceneIdConnecting);
        return true;
    default: return false;
    }
}

bool LinkedInfoScene::on_back() {
    app.leave_to_menu();
    return false;
}

void LinkedInfoScene::on_exit() {
    app.clear();
}

constexpr settings::ListItem kLinkedItems[] = {{"Unlink account", kSceneEvent}};

void LinkedMenuScene::on_enter() {
    const auto lock = app.lock();
    settings::show_list(app, kLinkedItems);
}

bool LinkedMenuScene::on_event(uint32_t event) {
    switch (event) {
    case kSceneEvent: app.open(SceneIdUnlink); return true;
    // The account can be unlinked from elsewhere while this menu is open. There is then nothing
    // left to unlink, so the app goes back to waiting for the cloud's state.
    case AppEventAccountUnlinked: app.replace(SceneIdConnecting); return true;
    default: return false;
    }
}

void LinkedMenuScene::on_exit() {
    app.clear();
}

void UnlinkScene::on_enter() {
    const daxo::String email;
    app.short_email(email);
    const auto lock = app.lock();
    // The two answers come back as separate events: kSceneEvent unlinks, kSceneEventCancel goes
    // one scene back. The shortened address tells the user which account is meant.
    settings::show_confirmation(app, {"Unlink", "Unlink", settings::kRed, 1, email.c_str()},
                                kSceneEvent, kSceneEventCancel);
}

bool UnlinkScene::on_event(uint32_t event) {
    switch (event) {
    case kSceneEvent:
        // Sends the request and leaves at once, without waiting for the event that confirms it.
        // The Unlinked case below serves an unlinking that happens while the question is still
        // open.
        app.model.unlink();
        app.leave_to_menu();
        return true;
    case kSceneEventCancel: app.back(); return true;
    case AppEventAccountUnlinked: app.replace(SceneIdConnecting); return true;
    default: return false;
    }
}

void UnlinkScene::on_exit() {
    app.clear();
}

// No code came

void ErrorScene::on_enter() {
    // Reached in two ways: after 30 seconds without a usable cloud state, or when a code has not
    // come within 3 seconds. Both show the same text.
    const auto lock = app.lock();
    app.bind_keys(kOkKeys);
    settings::show_status(app, {settings::kErrorFront, "Cannot connect"},
                          {settings::kErrorBack, "Cannot connect"});
}

bool ErrorScene::on_event(uint32_t event) {
    if (event != kSceneEvent) return false;
    // The way on from here is the Wi-Fi app, not another attempt: OK and Start both open it, while
    // Back leaves the app.
    app.start_app(kWifiApp);
    return true;
}

bool ErrorScene::on_back() {
    app.leave_to_menu();
    return false;
}

void ErrorScene::on_exit() {
    app.clear();
}

constinit const Scene connecting_scene = settings::scene<ConnectingScene, AccountSettings>();
constinit const Scene not_linked_menu_scene =
    settings::scene<NotLinkedMenuScene, AccountSettings>();
constinit const Scene link_pin_scene = settings::scene<LinkPinScene, AccountSettings>();
constinit const Scene linked_info_scene = settings::scene<LinkedInfoScene, AccountSettings>();
constinit const Scene linked_menu_scene = settings::scene<LinkedMenuScene, AccountSettings>();
constinit const Scene unlink_scene = settings::scene<UnlinkScene, AccountSettings>();
constinit const Scene error_scene = settings::scene<ErrorScene, AccountSettings>();

void describe(SettingsAppDescriptor* descriptor) {
    // A temporary model without a callback, so it subscribes to nothing and is gone at the end of
    // this line. The icon follows the stored session, so a linked account keeps its "ok" icon
    // while the cloud is out of reach.
    const bool is_linked = AccountModel{}.is_linked();
    settings_app_descriptor_set(
        descriptor, "Account",
        is_linked ? "/ext/apps_assets/account_settings/images/account_front_ok_8x8.image"
                  : "/ext/apps_assets/account_settings/images/account_front_gray_8x8.image",
        "/ext/apps_assets/account_settings/images/account_back_11x11.image");
}

}  // namespace

int32_t account_settings_entry(void* arg) {
    return settings::entry<AccountSettings, describe>(arg);
}
