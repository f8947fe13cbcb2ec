#include "applications/system/updater/session_config.h"

#include "applications/services/storage/storage.h"
#include "applications/system/updater/rps_version.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/json_config.h"
#include "lib/toolbox/update_lib/update_manifest.h"

namespace {

bool names(const UpdateManifest* manifest, UpdateManifestPath path) {
    const char* text = updater_manifest_get_path(manifest, path);
    return text && *text;
}

}  // namespace

void updater_session_config_compose(const UpdateManifest* manifest, UpdaterSessionConfig* config) {
    daxo_check(manifest && config);
    config->do_update_u5_firmware = names(manifest, UpdateManifestPathDfu);
    config->do_update_917_firmware = names(manifest, UpdateManifestPath917);
    config->do_update_917_radio_stack =
        names(manifest, UpdateManifestPath917Radio) &&
        updater_nwp_session_is_current_version(
            updater_manifest_get_path(manifest, UpdateManifestPath917Radio));
    config->do_update_resources = names(manifest, UpdateManifestPathResources);
}

bool updater_session_config_save(const UpdaterSessionConfig* config) {
    daxo_check(config);
    JsonConfig* file = json_config_alloc();
    if (json_config_open(file, kUpdaterSessionConfigPath) == JsonConfigStatusError) {
        json_config_free(file);
        return false;
    }
    json_config_write_bool(file, "do_update_u5_firmware", config->do_update_u5_firmware);
    json_config_write_bool(file, "do_update_917_firmware", config->do_update_917_firmware);
    json_config_write_bool(file, "do_update_917_radio_stack", config->do_update_917_radio_stack);
    json_config_write_bool(file, "do_update_resources", config->do_update_resources);
    return json_config_free(file) == JsonConfigStatusOk;
}

bool updater_session_config_delete() {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const FS_Error error = storage_common_remove(storage, kUpdaterSessionConfigPath);
    return error == FSE_OK || error == FSE_NOT_EXIST;
}
