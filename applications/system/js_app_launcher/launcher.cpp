#include "applications/system/js_app_launcher/launcher.h"

#include <cstring>
#include <memory>

#include "applications/main/apps_menu/apps_menu.h"
#include "applications/services/web_server/web_server.h"
#include "lib/daxo/core/kernel.h"

namespace js_app_launcher {

namespace {

constexpr char kTag[] = "JsAppLauncher";
constexpr size_t kArgumentMax = 33;
constexpr char kResumeSuffix = '+';

constexpr SceneArray kScenes[SceneIdMax] = {
    &start_scene, &run_scene, &setup_scene, &status_scene, &web_setup_scene,
};

/// The id and the mode in the launcher's argument; false when it names no id.
bool parse_app_id(const char* argument, std::string* app_id, JsAppLauncherStartMode* mode) {
    const size_t length = argument ? std::strlen(argument) : 0;
    if (length == 0 || length > kArgumentMax) return false;
    *mode = JsAppLauncherStartModeShowMenu;
    size_t id_length = length;
    if (length >= 2 && argument[length - 1] == kResumeSuffix) {
        *mode = JsAppLauncherStartModeResume;
        --id_length;
    }
    if (id_length > kArgumentMax - 1) return false;
    app_id->assign(argument, id_length);
    return true;
}

/// With the app's name in the navigation bar, where there is an app.
gui::SceneAppLayout layout_of(const char* app_name) {
    return {
        .scenes = kScenes,
        .nav_bar = nav_bar_look(app_name),
        .takes_signals = false,
        .queues = gui::bounded_queues(),
        .events_outlive_scene = true,
        .tag = kTag,
    };
}

ShowStatus show_status_of(JsAppSettingsStorageStatus status) {
    switch (status) {
    case JsAppSettingsStorageStatusOk:
    case JsAppSettingsStorageStatusSchemaMissing: return ShowStatusNone;
    case JsAppSettingsStorageStatusSchemaInvalid: return ShowStatusSettingsSchemaInvalid;
    case JsAppSettingsStorageStatusStorageFailure: return ShowStatusSettingsStorageFailure;
    case JsAppSettingsStorageStatusesCount: break;
    }
    daxo_crash();
}

}  // namespace

LoadedApp::LoadedApp(const char* argument) {
    std::string app_id;
    if (!parse_app_id(argument, &app_id, &start_mode)) {
        show_status = ShowStatusLoadFailed;
    } else if (app_.reset(js_app_registry_get_app(app_id.c_str())); !app_) {
        show_status = ShowStatusLoadFailed;
    } else if (!js_app_get_info(app_, &app_info_)) {
        show_status = ShowStatusLoadFailed;
    } else if (!web_server_is_api_version_compatible(&app_info_.manifest.api_version)) {
        show_status = ShowStatusApiVersionMismatch;
    } else {
        JsAppSettingsStorageStatus status;
        settings_storage_.reset(js_app_settings_storage_alloc(app_id.c_str(), &status));
        show_status = show_status_of(status);
    }
    if (show_status == ShowStatusNone) return;
    settings_storage_.reset();
    app_.reset();
    app_info_ = {};
    apps_menu_forget_current_app();
}

Launcher::Launcher(const char* argument)
    : LoadedApp(argument),
      SceneApp([this] { return layout_of(app_ ? app_info_.manifest.name : nullptr); }, this) {
    daxo_record_create(RECORD_JS_APP_LAUNCHER, this);
    set_input_handler(daxo::bind<&Launcher::on_key>(this));
    set_back_handler(daxo::bind<&Launcher::on_last_back>(this));
}

void Launcher::enter_first_scenes() {
    if (show_status != ShowStatusNone) return open(SceneIdStatus);
    if (start_mode == JsAppLauncherStartModeShowMenu) return open(SceneIdStart);
    constexpr uint32_t kResumeScenes[] = {SceneIdStart, SceneIdRun};
    enter(kResumeScenes);
}

Launcher::~Launcher() {
    answer_and_block_api_queue();
    daxo_record_destroy(RECORD_JS_APP_LAUNCHER);
    leave_scenes();
    setup_levels.clear();
    drop_input_handler();
}

void Launcher::answer_and_block_api_queue() {
    // Callers that still reach the record time out instead of waiting for an answer that never
    // comes, since the queue stays full of messages that nobody takes.
    const daxo::CriticalSection critical;
    while (const auto message = api_.take(0ms)) {
        if (!message->call) continue;
        message->call->status = JsAppLauncherStatusAborted;
        message->call->done.send();
    }
    while (api_.put({ApiMessageTypeInvalid, nullptr, JsAppLauncherStopModeNormal, nullptr}, 0ms)) {
    }
}

// Events

/// On the GUI thread, under the UI lock.
bool Launcher::on_key(const InputEvent* event) {
    if (event->key != InputKeyBack) return false;
    if (event->type == InputTypePress) {
        if (event->sequence_source == 0) input_sequence_num_ = event->sequence_number;
        return true;
    }
    // A press that began before the launcher ran belongs to the app before it.
    return event->type == InputTypeShort && event->sequence_number != input_sequence_num_ &&
           event->sequence_source != 1;
}

void Launcher::on_last_back() {
    apps_menu_forget_current_app();
    stop();
}

void Launcher::on_api_message(const ApiMessage& message) {
    JsAppLauncherStatus status = JsAppLauncherStatusOk;
    switch (message.type) {
    case ApiMessageTypeStop:
        if (message.mode == JsAppLauncherStopModeForget) apps_menu_forget_current_app();
        stop();
        break;
    case ApiMessageTypeGetAppId:
        daxo_string_reset(message.app_id);
        if (app_) {
            daxo_string_set_str(message.app_id, app_info_.manifest.id);
        } else {
            status = JsAppLauncherStatusNotRunning;
        }
        break;
    default: daxo_crash("Unknown launcher request");
    }
    daxo_check(message.call);
    message.call->status = status;
    message.call->done.send();
}

// The status screens

namespace {

constexpr ShowStatusDesc kShowStatusDescs[ShowStatusMax] = {
    {},
    {ShowStatusTypeGeneralError, "App failed to load,\nrestart app", "App failed to load",
     "Restart app"},
    {ShowStatusTypeGeneralError, "App not supported\nUpdate firmware", "App not supported",
     "Update firmware to use it"},
    {ShowStatusTypeGeneralInfo, "No settings\nto adjust", "No settings",
     "Nothing to set up in this app"},
    {ShowStatusTypeGeneralError, "Invalid settings\nfile", "Invalid settings file",
     "Reinstall the app or fix\nthe settings.json file"},
    {ShowStatusTypeGeneralError, "Storage error\nRestart device", "Storage error",
     "Restart Zelpora and retry"},
    {ShowStatusTypeGeneralError, "Load error\nRestart device", "Cannot load app settings",
     "Restart Zelpora and retry"},
    {ShowStatusTypeGeneralError, "Syntax error", "Syntax error", "Check the app script file"},
    {ShowStatusTypeGeneralError, "App crashed,\nrestart app", "App crashed", "Restart app"},
};

// A run ends with Unknown when an error that the script did not catch ended it.
constexpr ShowStatus kRunnerErrorStatus[JsRunnerErrorMax] = {
    ShowStatusNone,        ShowStatusProgramCrashed, ShowStatusLoadFailed, ShowStatusProgramCrashed,
    ShowStatusSyntaxError, ShowStatusLoadFailed,     ShowStatusLoadFailed, ShowStatusLoadFailed,
};

}  // namespace

const ShowStatusDesc& show_status_desc(ShowStatus status) {
    daxo_check(status != ShowStatusNone && status < ShowStatusMax);
    return kShowStatusDescs[status];
}

const char* show_status_front_icon(ShowStatusType type) {
    return type == ShowStatusTypeGeneralError
               ? "/ext/apps_assets/shared/images/error_front_8x8.image"
               : "/ext/apps_assets/shared/images/info_front_8x8.image";
}

const char* show_status_back_icon(ShowStatusType type) {
    return type == ShowStatusTypeGeneralError
               ? "/ext/apps_assets/shared/images/error_back_11x11.image"
               : "/ext/apps_assets/shared/images/info_back_11x11.image";
}

ShowStatus show_status_of(JsRunnerError error) {
    daxo_check(error < JsRunnerErrorMax);
    return kRunnerErrorStatus[error];
}

}  // namespace js_app_launcher

/// The loader hands over an empty argument as null; it names no app, like any other bad argument.
int32_t js_app_launcher_app(void* argument) {
    auto launcher = std::make_unique<js_app_launcher::Launcher>(static_cast<const char*>(argument));
    launcher->run();
    return 0;
}
