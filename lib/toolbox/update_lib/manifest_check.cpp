// The manifest's reader and the checks before an update is armed.

#include <cJSON.h>

#include <array>
#include <cstring>
#include <string>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/crc32.h"
#include "lib/toolbox/json.h"
#include "lib/toolbox/update_lib/update_config.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"

struct UpdateManifest {
    uint32_t version = 0;
    uint32_t updater_stage_crc32 = 0;
    std::array<std::string, 5> paths;  // By `UpdateManifestPath`.
    std::string update_name;
    uint32_t security_flags = 0;
    uint8_t target = 0;
};

struct UpdateConfig {
    daxo::Record<Storage> storage{RECORD_STORAGE};
    UpdateManifest config;
};

namespace {

constexpr char kTag[] = "Updater";

constexpr const char* kPathKeys[] = {"updater_stage", "updater_resources", "updater_sil_fw",
                                     "updater_sil_radio_fw", "updater_dfu"};

constexpr const char* kValidationTexts[] = {
    "OK",
    "Manifest path invalid",
    "Manifest folder not found",
    "Manifest invalid",
    "Stage missing",
    "Stage integrity error",
    "Manifest pointer create error",
    "Manifest pointer check error",
    "Target mismatch",
    "Outdated manifest version",
    "Unspecified error",
};

uint32_t number_of(const cJSON* root, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key);
    if (!cJSON_IsNumber(item) || !(item->valuedouble > 0)) return 0;
    return item->valuedouble >= 4294967295.0 ? UINT32_MAX
                                             : static_cast<uint32_t>(item->valuedouble);
}

std::string text_of(const cJSON* root, const char* key) {
    const char* text = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(root, key));
    return text ? text : "";
}

bool starts_with_volume(const char* path) {
    return strncmp(path, "/ext/", 5) == 0 || strncmp(path, "/bkp/", 5) == 0;
}

}  // namespace

UpdateManifest* updater_manifest_alloc() {
    return new UpdateManifest;
}

void updater_manifest_free(UpdateManifest* manifest) {
    delete manifest;
}

bool updater_manifest_init_from_memory(UpdateManifest* manifest, const char* json_data,
                                       size_t json_size) {
    daxo_check(manifest && json_data && json_size);
    *manifest = {};
    const JsonDocument root = json_parse({json_data, json_size});
    if (!root) return false;
    manifest->version = number_of(root, "version");
    manifest->target = static_cast<uint8_t>(number_of(root, "target"));
    manifest->updater_stage_crc32 = number_of(root, "updater_stage_crc32");
    manifest->security_flags = number_of(root, "security_flags");
    for (size_t i = 0; i < manifest->paths.size(); ++i) {
        manifest->paths[i] = text_of(root, kPathKeys[i]);
    }
    manifest->update_name = text_of(root, "update_name");
    return true;
}

bool updater_manifest_init_from_file(UpdateManifest* manifest, File* file) {
    const uint64_t size = storage_file_size(file);
    if (size < 1 || size > kUpdateManifestMaxFileSize) return false;
    std::string text(size, '\0');
    if (!storage_file_seek(file, 0, true) || storage_file_read(file, text.data(), size) != size) {
        return false;
    }
    return updater_manifest_init_from_memory(manifest, text.data(), text.size());
}

void updater_manifest_prefix_paths(UpdateManifest* manifest, const char* prefix) {
    daxo_check(manifest && prefix);
    for (std::string& path : manifest->paths) {
        const size_t first = path.find_first_not_of(" \t\r\n/");
        if (first == std::string::npos) {
            path.clear();
            continue;
        }
        const size_t last = path.find_last_not_of(" \t\r\n/");
        path = std::string{prefix} + "/" + path.substr(first, last - first + 1);
    }
}

uint32_t updater_manifest_get_version(const UpdateManifest* manifest) {
    return manifest->version;
}

uint8_t updater_manifest_get_target(const UpdateManifest* manifest) {
    return manifest->target;
}

uint32_t updater_manifest_get_updater_stage_crc32(const UpdateManifest* manifest) {
    return manifest->updater_stage_crc32;
}

uint32_t updater_manifest_get_security_flags(const UpdateManifest* manifest) {
    return manifest->security_flags;
}

const char* updater_manifest_get_path(const UpdateManifest* manifest, UpdateManifestPath path) {
    return path < manifest->paths.size() ? manifest->paths[path].c_str() : nullptr;
}

const char* updater_manifest_get_update_name(const UpdateManifest* manifest) {
    return manifest->update_name.c_str();
}

UpdateConfig* update_config_alloc() {
    return new UpdateConfig;
}

void update_config_free(UpdateConfig* state) {
    delete state;
}

const UpdateManifest* update_config_get_manifest(const UpdateConfig* state) {
    return &state->config;
}

const char* update_config_validation_get_error_str(UpdateConfigValidation code) {
    return code < std::size(kValidationTexts) ? kValidationTexts[code] : "Unknown error code";
}

UpdateConfigValidation update_config_load(UpdateConfig* state, const char* manifest_path) {
    daxo_check(state && manifest_path);
    const std::string path{manifest_path};
    const std::string folder = path.substr(0, path.rfind('/'));
    UpdateManifest& manifest = state->config;
    {
        const OwnedFile file{state->storage};
        if (!storage_file_open(file, manifest_path, FSAM_READ, FSOM_OPEN_EXISTING)) {
            DAXO_LOG_E(kTag, "Failed to open manifest '%s'", manifest_path);
            return UpdateConfigValidationManifestPathInvalid;
        }
        // The boot path refuses a larger manifest, so it must not be armed.
        if (storage_file_size(file) > kUpdateBootManifestMaxSize ||
            !updater_manifest_init_from_file(&manifest, file)) {
            DAXO_LOG_E(kTag, "Failed to read manifest '%s'", manifest_path);
            return UpdateConfigValidationManifestInvalid;
        }
    }
    updater_manifest_prefix_paths(&manifest, folder.c_str());
    const char* stage = updater_manifest_get_path(&manifest, UpdateManifestPathStage);
    DAXO_LOG_I(kTag, "Updater stage from manifest: %s", stage);
    if (manifest.version != kUpdateManifestVersion) {
        DAXO_LOG_E(kTag, "Manifest version mismatch: expected %d, got %lu",
                   static_cast<int>(kUpdateManifestVersion),
                   static_cast<unsigned long>(manifest.version));
        return UpdateConfigValidationOutdatedManifestVersion;
    }
    if (manifest.target != daxo_hal_version_get_hw_target()) {
        DAXO_LOG_E(kTag, "Target mismatch: manifest for '%u', device is '%u'", manifest.target,
                   daxo_hal_version_get_hw_target());
        return UpdateConfigValidationTargetMismatch;
    }
    if (!*stage) {
        DAXO_LOG_E(kTag, "Stage path is empty in manifest");
        return UpdateConfigValidationStageMissing;
    }
    const OwnedFile file{state->storage};
    if (!storage_file_open(file, stage, FSAM_READ, FSOM_OPEN_EXISTING)) {
        DAXO_LOG_E(kTag, "Failed to open stage file %s", stage);
        return UpdateConfigValidationStageMissing;
    }
    const uint64_t size = storage_file_size(file);
    const uint32_t crc = crc32_calc_file(file, nullptr, nullptr);
    if (size < 1 || size > kUpdateStageMaxSize || crc != manifest.updater_stage_crc32) {
        DAXO_LOG_E(kTag, "Stage %s CRC mismatch: expected %08lX, got %08lX", stage,
                   static_cast<unsigned long>(manifest.updater_stage_crc32),
                   static_cast<unsigned long>(crc));
        return UpdateConfigValidationStageIntegrityError;
    }
    return UpdateConfigValidationOK;
}

bool update_config_write_pointer_file(Storage* storage, const char* manifest_path) {
    daxo_check(storage && manifest_path);
    DAXO_LOG_D(kTag, "Saving '%s' to pointer file", manifest_path);
    const size_t length = strlen(manifest_path);
    if (length > kUpdatePointerMaxLength || !starts_with_volume(manifest_path)) return false;
    if (!storage_common_exists(storage, manifest_path)) {
        DAXO_LOG_E(kTag, "Manifest path '%s' does not exist", manifest_path);
        return false;
    }
    const OwnedFile file{storage};
    if (!storage_file_open(file, kUpdatePointerPath, FSAM_WRITE, FSOM_CREATE_ALWAYS)) {
        DAXO_LOG_E(kTag, "Failed to open pointer file %s for writing: %s", kUpdatePointerPath,
                   storage_file_get_error_desc(file));
        return false;
    }
    const bool is_written = storage_file_write(file, manifest_path, length) == length;
    if (!storage_file_close(file) || !is_written) {
        DAXO_LOG_E(kTag, "Failed to write to pointer file %s: %s", kUpdatePointerPath,
                   storage_file_get_error_desc(file));
        return false;
    }
    return true;
}
