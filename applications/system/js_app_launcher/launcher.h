/// The launcher app as its scenes see it: the windows, the loaded app and its settings, and the way
/// between scenes. For the launcher's thread, and without the UI lock, unless a comment says
/// otherwise.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "applications/services/gui/scene_app.h"
#include "applications/services/js_runner/js_runner.h"
#include "applications/system/js_app_launcher/js_app_launcher.h"
#include "applications/system/js_app_launcher/views.h"
#include "lib/daxo/daxo.h"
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

/// The app that the launcher's argument names, loaded before the windows are made. Without one,
/// `show_status` says why.
struct LoadedApp {
    explicit LoadedApp(const char* argument);

    ShowStatus show_status = ShowStatusNone;
    JsAppLauncherStartMode start_mode = JsAppLauncherStartModeShowMenu;

protected:
    daxo::Owned<JsApp, js_app_free> app_;
    JsAppInfo app_info_{};
    daxo::Owned<JsAppSettingsStorage, js_app_settings_storage_free> settings_storage_;
};

/// The launcher on the GUI's scene app. Back out of the last scene ends it, and forgets the app.
class Launcher : public LoadedApp, public gui::SceneApp {
public:
    explicit Launcher(const char* argument);
    ~Launcher();

    void run() {
        start();
        enter_first_scenes();
        run_loop();
    }

    /// Any thread. False when the queue stayed full for `timeout`.
    bool post_api_message(const ApiMessage& message, daxo::Milliseconds timeout) {
        return api_.put(message, timeout);
    }

    bool has_app() const { return app_ != nullptr; }
    const JsAppInfo& app_info() const { return app_info_; }
    JsAppSettingsStorage* settings_storage() const { return settings_storage_; }

    std::vector<SetupLevel> setup_levels;

private:
    void enter_first_scenes();
    void answer_and_block_api_queue();

    bool on_key(const InputEvent* event);
    void on_last_back();
    void on_api_message(const ApiMessage& message);

    daxo::LoopQueue<ApiMessage> api_{loop(), 2, daxo::bind<&Launcher::on_api_message>(this)};
    /// The Back press that began in this app. On the GUI thread.
    uint32_t input_sequence_num_ = UINT32_MAX;
};

extern const Scene start_scene;
extern const Scene run_scene;
extern const Scene setup_scene;
extern const Scene status_scene;
extern const Scene web_setup_scene;

}  // namespace js_app_launcher
