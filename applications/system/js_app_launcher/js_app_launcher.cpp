#include "applications/system/js_app_launcher/js_app_launcher.h"

#include <cstring>

#include "applications/main/apps_menu/apps_menu.h"
#include "applications/services/desktop/desktop.h"
#include "applications/services/loader/loader.h"
#include "applications/services/storage/storage.h"
#include "applications/system/js_app_launcher/launcher.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/path.h"

namespace {

constexpr char kTag[] = "JsAppLauncher";
constexpr char kVirtualDataFolder[] = "/ext/data";
constexpr size_t kAppIdMax = 32;
constexpr size_t kLowestBlockingPriority = 11;
constexpr uint32_t kApiPatienceMs = 50;

daxo::String data_folder_of(const char* app_id) {
    return daxo::String{daxo_string_alloc_printf("%s/%s", "/ext/apps_data/js_apps", app_id)};
}

using js_app_launcher::ApiCall;
using js_app_launcher::ApiMessage;
using js_app_launcher::Launcher;

/// Carries a request to the launcher's thread and waits for its answer, which always comes once
/// the request is queued: from the launcher, or as Aborted when it ends first.
JsAppLauncherStatus send_api_message(ApiMessage message) {
    auto* launcher =
        static_cast<Launcher*>(daxo_record_open_ex(RECORD_JS_APP_LAUNCHER, kApiPatienceMs));
    if (!launcher) return JsAppLauncherStatusNotRunning;
    ApiCall call;
    message.call = &call;
    JsAppLauncherStatus status = JsAppLauncherStatusTimeout;
    if (launcher->post_api_message(message, daxo::Milliseconds{kApiPatienceMs})) {
        call.done.wait();
        status = call.status;
    }
    daxo_record_close(RECORD_JS_APP_LAUNCHER);
    return status;
}

}  // namespace

JsAppLauncherStatus js_app_launcher_start(const char* app_id, JsAppLauncherStartMode start_mode) {
    daxo_check(app_id && start_mode < JsAppLauncherStartModeMax);
    if (std::strlen(app_id) > kAppIdMax) return JsAppLauncherStatusInvalidAppId;
    const daxo::String argument{daxo_string_alloc_printf(
        "%s%s", app_id, start_mode == JsAppLauncherStartModeResume ? "+" : "")};
    if (loader_get_priority(daxo::Record<Loader>{RECORD_LOADER}) >= kLowestBlockingPriority) {
        return JsAppLauncherStatusLowPriority;
    }
    const bool is_accepted = desktop_replace_current_app(daxo::Record<Desktop>{RECORD_DESKTOP},
                                                         "js_app_launcher", argument.c_str());
    return is_accepted ? JsAppLauncherStatusOk : JsAppLauncherStatusTimeout;
}

JsAppLauncherStatus js_app_launcher_stop(JsAppLauncherStopMode stop_mode) {
    daxo_check(stop_mode <= JsAppLauncherStopModeForget);
    return send_api_message({js_app_launcher::ApiMessageTypeStop, nullptr, stop_mode, nullptr});
}

JsAppLauncherStatus js_app_launcher_get_running_app_id(DaxoString* app_id) {
    daxo_check(app_id);
    daxo_string_reset(app_id);
    return send_api_message(
        {js_app_launcher::ApiMessageTypeGetAppId, nullptr, JsAppLauncherStopModeNormal, app_id});
}

bool js_app_launcher_translate_path(const char* app_id, DaxoString* fs_path,
                                    const char* virtual_path) {
    const daxo::String folder = data_folder_of(app_id);
    if (path_replace_prefix(virtual_path, kVirtualDataFolder, folder.c_str(), fs_path)) return true;
    DAXO_LOG_D(kTag, "Path %s is not allowed for JS apps", virtual_path);
    return false;
}

bool js_app_launcher_ensure_app_directories(const char* app_id) {
    const daxo::String folder = data_folder_of(app_id);
    if (storage_simply_mkpath(daxo::Record<Storage>{RECORD_STORAGE}, folder.c_str())) return true;
    DAXO_LOG_E(kTag, "Cannot make path: %s", folder.c_str());
    return false;
}
