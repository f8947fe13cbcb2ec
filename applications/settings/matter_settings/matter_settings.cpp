// Pairing with a smart-home hub, the results of a pairing, and forgetting all hubs.
#include <atomic>

#include "applications/services/matter/matter.h"
#include "applications/services/wifi/wifi.h"
#include "applications/settings/matter_settings/matter_code_view.h"
#include "lib/settings_helpers/attention_lights.h"
#include "lib/settings_helpers/settings_views.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

constexpr char kTag[] = "MatterSettings";
constexpr char kAppId[] = "matter_settings";
constexpr char kStatusAckRecord[] = "matter_settings_status_ack";

/// A result counts as seen a little before it was acknowledged, so that one reported while the
/// owner was leaving is not shown again.
constexpr time_t kAcknowledgeLeadMs = 500;
/// The text of the spinners, while the service or the pairing is awaited.
constexpr char kWaiting[] = "Connecting...";

enum SceneId : uint32_t {
    SceneIdMain,
    SceneIdPairing,
    SceneIdCommissionStart,
    SceneIdCommissionDone,
    SceneIdCommissionFail,
    SceneIdWrecked,
};

enum AppEvent : uint32_t {
    AppEventMatterCommStart = 1,
    AppEventMatterCommComplete,
    AppEventMatterCommFail,
    AppEventRequiredWifiNotAvailable,
};
/// The list's one event; the item chosen goes beside it, since the app's own events start at 0.
constexpr uint32_t SceneCustomEventMenuItemClicked = 5;
enum MenuItem : uint32_t { MenuItemPair, MenuItemForget };

/// Until the next restart: the time up to which the owner has seen the pairing results.
struct MatterStatusAck {
    time_t user_knowledge_timestamp;
};

MatterStatusAck* open_status_ack() {
    if (!daxo_record_exists(kStatusAckRecord)) {
        daxo_record_create(kStatusAckRecord, new MatterStatusAck{});
    }
    return static_cast<MatterStatusAck*>(daxo_record_open(kStatusAckRecord));
}

struct MatterSettings;

struct MainScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();

    MatterSettings& app;
    std::atomic<uint32_t> chosen = MenuItemPair;  ///< Written on the GUI thread.

private:
    static void on_item(uint32_t index, void* scene);
};

struct PairingScene {
    void on_enter();
    bool on_back();
    void on_exit();

    MatterSettings& app;
    MatterCodeView* back_codes = nullptr;
};

/// The screens that show one status on each display.
template <SceneId Id>
struct StatusScene {
    void on_enter();
    bool on_back();
    void on_exit();

    MatterSettings& app;
};

extern const Scene main_scene, pairing_scene, start_scene, done_scene, fail_scene, wrecked_scene;
constexpr SceneArray kScenes[] = {&main_scene, &pairing_scene, &start_scene,
                                  &done_scene, &fail_scene,    &wrecked_scene};
constexpr settings::ShellLayout kLayout{
    .scenes = kScenes, .header_text = "SETTINGS", .location = "SMART HOME", .tag = kTag};

struct MatterSettings : settings::Shell {
    MatterSettings() : Shell(kLayout, this) {
        set_app_event_handler(daxo::bind<&MatterSettings::on_app_event>(this));
    }

    ~MatterSettings() { daxo_record_close(kStatusAckRecord); }

    void run() {
        MatterCommissionedFabrics fabrics;
        if (matter_get_commissioned_fabrics(matter, &fabrics) != MatterStatusOk) {
            constexpr uint32_t kWrecked = SceneIdWrecked;
            return Shell::run({&kWrecked, 1});
        }
        uint32_t scenes[3] = {SceneIdMain};
        size_t count = 1;
        if (fabrics.last_status == MatterCommissioningStatusStarted) {
            scenes[count++] = SceneIdCommissionStart;
        }
        if (status_ack->user_knowledge_timestamp < fabrics.last_status_at) {
            if (fabrics.last_status == MatterCommissioningStatusComplete) {
                scenes[count++] = SceneIdCommissionDone;
            } else if (fabrics.last_status == MatterCommissioningStatusFailed) {
                scenes[count++] = SceneIdCommissionFail;
            }
        }
        Shell::run({scenes, count});
    }

    void acknowledge_status() {
        status_ack->user_knowledge_timestamp = daxo_hal_rtc_get_timestamp_ms() - kAcknowledgeLeadMs;
    }

    bool check_wifi_connectivity() {
        WifiInfo info;
        if (wifi_get_info(wifi, &info) == WifiStatusOk && info.state == WifiStateConnected) {
            return true;
        }
        send_app(AppEventRequiredWifiNotAvailable);
        return false;
    }

    /// False when there is a Main scene to go back to.
    bool exit_if_last() {
        if (scene_manager_has_previous_scene(scenes(), SceneIdMain)) return false;
        leave(kAppId);
        return true;
    }

    /// Makes a call that waits for the radio in front of the waiting screen: one that has fallen
    /// silent would otherwise leave both displays empty until the service gives up on it.
    template <typename Call>
    MatterStatus while_waiting(Call call) {
        {
            const auto lock = this->lock();
            settings::show_status(*this, {settings::kSpinnerFront, kWaiting},
                                  {settings::kSpinnerBack, kWaiting});
        }
        const MatterStatus status = call();
        const auto lock = this->lock();
        clear_windows();
        return status;
    }

    /// Brings up the Wrecked screen in place of the scene that failed.
    void wreck() { replace(SceneIdWrecked); }

    settings::Shell* shell() { return this; }

    daxo::Record<Matter> matter{RECORD_MATTER};
    daxo::Record<Wifi> wifi{RECORD_WIFI};
    settings::AttentionLights lights;
    MatterStatusAck* const status_ack = open_status_ack();

private:
    void on_matter(const MatterEvent& event) {
        if (event.type == MatterEventTypeCommissioning) send_app(event.commissioning_status);
    }

    bool on_app_event(uint32_t event) {
        switch (event) {
        case AppEventMatterCommStart: replace(SceneIdCommissionStart); return true;
        case AppEventMatterCommComplete: replace(SceneIdCommissionDone); return true;
        case AppEventMatterCommFail: replace(SceneIdCommissionFail); return true;
        case AppEventRequiredWifiNotAvailable: start_app("wifi_settings"); return true;
        default: return false;
        }
    }

    daxo::Subscription<MatterEvent> events_{matter_get_pubsub(matter),
                                            daxo::bind<&MatterSettings::on_matter>(this)};
};

// The list

void MainScene::on_enter() {
    MatterCommissionedFabrics fabrics;
    if (matter_get_commissioned_fabrics(app.matter, &fabrics) != MatterStatusOk) {
        // In place of this list, or Back would come back to the same failure.
        return app.wreck();
    }
    const auto lock = app.lock();
    app.show_nav_bar(lock, true);
    for (const GuiDisplayId display : kGuiDisplays) {
        Submenu* submenu = submenu_alloc(app.window(display));
        const auto callback = display == GuiDisplayIdFront ? on_item : nullptr;
        submenu_add_item(submenu, "Pair device", nullptr, MenuItemPair, callback, this);
        if (fabrics.count > 0) {
            submenu_add_item(submenu, "Forget all pairings", nullptr, MenuItemForget, callback,
                             this);
        }
        widget_set_scrollbar_enabled(submenu_get_base(submenu), true);
    }
}

void MainScene::on_item(uint32_t index, void* scene) {
    auto* self = static_cast<MainScene*>(scene);
    self->chosen = index;
    self->app.send(SceneCustomEventMenuItemClicked);
}

bool MainScene::on_event(uint32_t event) {
    if (event != SceneCustomEventMenuItemClicked) return false;
    switch (chosen) {
    case MenuItemPair: app.open(SceneIdPairing); break;
    case MenuItemForget: matter_factory_reset(app.matter, MatterRebootAutomatically); break;
    default: daxo_crash("Unknown menu item");
    }
    return true;
}

bool MainScene::on_back() {
    app.exit_if_last();
    return false;
}

void MainScene::on_exit() {
    const auto lock = app.lock();
    app.clear_windows();
}

// The codes

void PairingScene::on_enter() {
    if (!app.check_wifi_connectivity()) return;
    MatterCommissioningInfo info;
    if (app.while_waiting([&] { return matter_enable_commissioning(app.matter, &info); }) !=
        MatterStatusOk) {
        return app.wreck();
    }
    {
        const auto lock = app.lock();
        settings::show_status(
            app, {"/ext/apps_assets/shared/images/info_front_8x8.image", "Look at back\nscreen"},
            {nullptr, ""});
        back_codes =
            matter_code_view_alloc(gui_get_root(app.gui(), GuiLayerIdSystem, GuiDisplayIdBack));
        matter_code_view_set_codes(back_codes, info.qr_code, info.manual_code);
    }
    app.lights.blink(settings::kWhite);
}

bool PairingScene::on_back() {
    app.exit_if_last();
    return false;
}

void PairingScene::on_exit() {
    {
        const auto lock = app.lock();
        app.clear_windows();
        if (back_codes) matter_code_view_free(std::exchange(back_codes, nullptr));
    }
    app.lights.off();
}

// The results

struct StatusText {
    settings::Status front;
    settings::Status back;
};

constexpr StatusText status_text(SceneId id) {
    switch (id) {
    case SceneIdCommissionStart:
        return {{settings::kSpinnerFront, kWaiting},
                {settings::kSpinnerBack, kWaiting, "Might take a few minutes"}};
    case SceneIdCommissionDone:
        return {{settings::kCheckmarkFront, "Connected"}, {settings::kCheckmarkBack, "Connected"}};
    case SceneIdCommissionFail:
        return {{settings::kErrorFront, "Cannot connect"},
                {settings::kErrorBack, "Cannot connect"}};
    default:
        return {{settings::kErrorFront, "Contact support"},
                {settings::kErrorBack,
                 "Smart home integration is\nbroken on this Zelpora.\nContact support."}};
    }
}

template <SceneId Id>
void StatusScene<Id>::on_enter() {
    const StatusText text = status_text(Id);
    const auto lock = app.lock();
    if constexpr (Id == SceneIdWrecked) app.show_nav_bar(lock, true);
    settings::show_status(app, text.front, text.back);
}

template <SceneId Id>
bool StatusScene<Id>::on_back() {
    // A pairing in progress is waited out.
    if constexpr (Id == SceneIdCommissionStart) return true;
    app.exit_if_last();
    return false;
}

template <SceneId Id>
void StatusScene<Id>::on_exit() {
    {
        const auto lock = app.lock();
        app.clear_windows();
    }
    if constexpr (Id != SceneIdWrecked) app.acknowledge_status();
}

constinit const Scene main_scene = settings::scene<MainScene, MatterSettings>();
constinit const Scene pairing_scene = settings::scene<PairingScene, MatterSettings>();
constinit const Scene start_scene =
    settings::scene<StatusScene<SceneIdCommissionStart>, MatterSettings>();
constinit const Scene done_scene =
    settings::scene<StatusScene<SceneIdCommissionDone>, MatterSettings>();
constinit const Scene fail_scene =
    settings::scene<StatusScene<SceneIdCommissionFail>, MatterSettings>();
constinit const Scene wrecked_scene =
    settings::scene<StatusScene<SceneIdWrecked>, MatterSettings>();

void describe(SettingsAppDescriptor* descriptor) {
    settings_app_descriptor_set(descriptor, "Smart home",
                                "/ext/apps_assets/matter_settings/images/house_front_8x8.image",
                                "/ext/apps_assets/matter_settings/images/house_back_11x11.image");
}

}  // namespace

int32_t matter_settings_entry(void* arg) {
    return settings::entry<MatterSettings, describe>(arg);
}
