/// The launcher app as its scenes see it: the windows, the loaded app and its settings, and the way
/// between scenes. For the launcher's thread, and without the UI lock, unless a comment says
/// otherwise.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/nav_bar.h"
#include "applications/services/gui/scene_manager.h"
#include "applications/services/input/input.h"
#include "applications/services/js_runner/js_runner.h"
#include "applications/system/js_app_launcher/js_app_launcher.h"
#include "lib/daxo/daxo.h"
#include "lib/daxo/mailbox.h"
#include "lib/daxo/queue.h"
#include "lib/js_app/js_app.h"
#include "lib/js_app/settings_storage.h"

namespace js_app_launcher {

enum SceneId : uint32_t {
    SceneIdStart,
    SceneIdRun,
    SceneIdSetup,
    SceneIdStatus,
    SceneIdWebSetup,
    SceneIdMax,
};

/// 0 to 127 are menu indexes.
enum CustomEvent : uint32_t {
    CustomEventIndexMax = 127,
    CustomEventScriptStarted = 128,
    CustomEventScriptFinished = 129,
    CustomEventSettingsChanged = 130,
    CustomEventSettingsItemSelected = 131,
    CustomEventLongBackPressed = 132,
    CustomEventSceneExitRequested = 133,
    CustomEventScriptErrorBase = 256,  ///< Plus a `JsRunnerError`.
    CustomEventScriptErrorMask = 255,
};

enum ShowStatus : uint8_t {
    ShowStatusNone,
    ShowStatusLoadFailed,
    ShowStatusApiVersionMismatch,
    ShowStatusSettingsSchemaMissing,
    ShowStatusSettingsSchemaInvalid,
    ShowStatusSettingsStorageFailure,
    ShowStatusSettingsLoadFailed,
    ShowStatusSyntaxError,
    ShowStatusProgramCrashed,
    ShowStatusMax,
};

enum ShowStatusType : uint8_t { ShowStatusTypeGeneralError, ShowStatusTypeGeneralInfo };

struct ShowStatusDesc {
    ShowStatusType type;
    const char* front_text;
    const char* back_primary_text;
    const char* back_auxiliary_text;
};

const ShowStatusDesc& show_status_desc(ShowStatus status);
const char* show_status_front_icon(ShowStatusType type);
const char* show_status_back_icon(ShowStatusType type);
ShowStatus show_status_of(JsRunnerError error);

/// One list of the settings editor: a run of settings, and which to select when it shows.
struct SetupLevel {
    const SettingProviderSetting* settings;
    size_t settings_count;
    const SettingProviderSetting* selected_setting;
};

/// What another thread asks through the record.
enum ApiMessageType : uint8_t {
    ApiMessageTypeInvalid,
    ApiMessageTypeStop,
    ApiMessageTypeGetAppId,
};

struct ApiCall {
    JsAppLauncherStatus status = JsAppLauncherStatusOk;
    daxo::Reply<> done;
};

struct ApiMessage {
    ApiMessageType type;
    ApiCall* call;  ///< Null in the messages that block the queue at the end.
    JsAppLauncherStopMode mode;
    DaxoString* app_id;
};

inline constexpr char kNavBarHeaderImage[] =
    "/ext/apps_assets/shared/images/apps_menu_back_12x12.image";

class Launcher : daxo::Pinned {
public:
    explicit Launcher(const char* argument);
    ~Launcher();

    void run() { loop_.run(); }

    /// Any thread. False when the queue stayed full for `timeout`.
    bool post_api_message(const ApiMessage& message, daxo::Milliseconds timeout) {
        return api_.put(message, timeout);
    }

    /// Any thread; never waits. A full queue drops the event with a log line.
    void send(uint32_t event);
    static void send_index(uint8_t index, void* launcher);

    GuiLock lock() { return GuiLock{gui_}; }
    Gui* gui() const { return gui_; }
    DaxoEventLoop* loop() const { return loop_; }
    SceneManager* scenes() const { return scenes_; }
    Widget* front_window() const { return front_window_; }
    Widget* back_window() const { return back_window_; }
    NavBar* nav_bar() const { return nav_bar_; }
    void set_nav_bar_visible(bool is_visible);

    bool has_app() const { return app_ != nullptr; }
    const JsAppInfo& app_info() const { return app_info_; }
    JsAppSettingsStorage* settings_storage() const { return settings_storage_; }

    ShowStatus show_status = ShowStatusNone;
    JsAppLauncherStartMode start_mode = JsAppLauncherStartModeShowMenu;
    std::vector<SetupLevel> setup_levels;

private:
    void load_app(const char* argument);
    void build_windows();
    void enter_first_scenes();
    void answer_and_block_api_queue();

    bool on_gui_input(const InputEvent* event);
    void on_input(InputEvent& event);
    void on_event(uint32_t& event);
    void on_api_message(const ApiMessage& message);

    daxo::Record<Gui> gui_{RECORD_GUI};
    daxo::EventLoop loop_;
    daxo::Mailbox<InputEvent> input_{loop_, daxo::bind<&Launcher::on_input>(this),
                                     daxo::keep_at_most(8)};
    daxo::Mailbox<uint32_t> events_{loop_, daxo::bind<&Launcher::on_event>(this),
                                    daxo::keep_at_most(8)};
    daxo::LoopQueue<ApiMessage> api_{loop_, 2, daxo::bind<&Launcher::on_api_message>(this)};
    daxo::Owned<SceneManager, scene_manager_free> scenes_;
    uint32_t input_sequence_num_ = UINT32_MAX;

    Widget* front_window_ = nullptr;
    FlexLayout* back_container_ = nullptr;
    NavBar* nav_bar_ = nullptr;
    Widget* back_window_ = nullptr;

    daxo::Owned<JsApp, js_app_free> app_;
    JsAppInfo app_info_{};
    daxo::Owned<JsAppSettingsStorage, js_app_settings_storage_free> settings_storage_;
};

extern const Scene start_scene;
extern const Scene run_scene;
extern const Scene setup_scene;
extern const Scene status_scene;
extern const Scene web_setup_scene;

}  // namespace js_app_launcher
