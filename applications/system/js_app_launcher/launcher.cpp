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

Launcher::Launcher(const char* argument) {
    scenes_.reset(scene_manager_alloc(kScenes, SceneIdMax, this));
    daxo_record_create(RECORD_JS_APP_LAUNCHER, this);
    load_app(argument);
    build_windows();
    enter_first_scenes();
}

void Launcher::load_app(const char* argument) {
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

void Launcher::build_windows() {
    const GuiLock lock{gui_};
    gui_layer_add_input_callback(gui_get_layer(gui_, GuiLayerIdMain),
                                 daxo::thunk<&Launcher::on_gui_input>, this);
    front_window_ = widget_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdFront));

    back_container_ = flex_layout_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdBack),
                                        FlexLayoutTypeColumn);
    nav_bar_ = nav_bar_alloc(flex_layout_get_base(back_container_));
    Widget* bar = nav_bar_get_base(nav_bar_);
    widget_set_height(bar, 14);
    widget_set_margin(bar, 1, 0, 0, 2);
    flex_layout_set_child_widget_grow(back_container_, bar, 0);
    nav_bar_set_header_image(nav_bar_, kNavBarHeaderImage);
    if (app_) nav_bar_push_location(nav_bar_, app_info_.manifest.name);

    back_window_ = widget_alloc(flex_layout_get_base(back_container_));
    flex_layout_set_child_widget_grow(back_container_, back_window_, 1);
}

void Launcher::enter_first_scenes() {
    if (show_status != ShowStatusNone) return scene_manager_next_scene(scenes_, SceneIdStatus);
    if (start_mode == JsAppLauncherStartModeShowMenu) {
        return scene_manager_next_scene(scenes_, SceneIdStart);
    }
    constexpr uint32_t kResumeScenes[] = {SceneIdStart, SceneIdRun};
    scene_manager_next_scenes(scenes_, kResumeScenes, std::size(kResumeScenes));
}

Launcher::~Launcher() {
    answer_and_block_api_queue();
    daxo_record_destroy(RECORD_JS_APP_LAUNCHER);
    scenes_.reset();
    setup_levels.clear();
    input_.clear();
    events_.clear();
    settings_storage_.reset();
    app_.reset();

    const GuiLock lock{gui_};
    gui_layer_remove_input_callback(gui_get_layer(gui_, GuiLayerIdMain),
                                    daxo::thunk<&Launcher::on_gui_input>);
    widget_free(front_window_);
    flex_layout_free(back_container_);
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

void Launcher::set_nav_bar_visible(bool is_visible) {
    const GuiLock lock{gui_};
    widget_set_visible(nav_bar_get_base(nav_bar_), is_visible);
}

// Events

void Launcher::send(uint32_t event) {
    if (!events_.post(event)) DAXO_LOG_E(kTag, "Failed to put an item into event queue.");
}

void Launcher::send_index(uint8_t index, void* launcher) {
    daxo_check(launcher && index < 2);
    static_cast<Launcher*>(launcher)->send(index);
}

void Launcher::on_event(uint32_t& event) {
    scene_manager_handle_custom_event(scenes_, event);
}

/// On the GUI thread.
bool Launcher::on_gui_input(const InputEvent* event) {
    daxo_check(event);
    if (event->key != InputKeyBack) return false;
    if (event->type != InputTypePress && event->type != InputTypeShort) return false;
    if (!input_.post(*event)) DAXO_LOG_E(kTag, "Failed to put an item into event queue.");
    return true;
}

void Launcher::on_input(InputEvent& event) {
    daxo_check(event.key == InputKeyBack);
    if (event.type == InputTypePress) {
        if (event.sequence_source == 0) input_sequence_num_ = event.sequence_number;
        return;
    }
    // A press that began before the launcher ran belongs to the app before it.
    if (event.sequence_number != input_sequence_num_ && event.sequence_source != 1) return;
    if (scene_manager_handle_back_event(scenes_)) return;
    apps_menu_forget_current_app();
    loop_.stop();
}

void Launcher::on_api_message(const ApiMessage& message) {
    JsAppLauncherStatus status = JsAppLauncherStatusOk;
    switch (message.type) {
    case ApiMessageTypeStop:
        if (message.mode == JsAppLauncherStopModeForget) apps_menu_forget_current_app();
        loop_.stop();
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
