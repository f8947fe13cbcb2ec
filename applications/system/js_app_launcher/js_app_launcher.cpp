#include "applications/system/js_app_launcher/js_app_launcher.h"

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/path.h"

namespace {

constexpr char kTag[] = "JsAppLauncher";
constexpr char kVirtualDataFolder[] = "/ext/data";

daxo::String data_folder_of(const char* app_id) {
    return daxo::String{daxo_string_alloc_printf("%s/%s", "/ext/apps_data/js_apps", app_id)};
}

}  // namespace

JsAppLauncherStatus js_app_launcher_get_running_app_id(DaxoString* app_id) {
    daxo_check(app_id);
    daxo_string_reset(app_id);
    return JsAppLauncherStatusNotRunning;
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
