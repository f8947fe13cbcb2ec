#include "lib/toolbox/update_lib/update_config.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <string_view>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/crc32.h"
#include "lib/toolbox/path.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"

struct UpdateConfig {
    daxo::Record<Storage> storage{RECORD_STORAGE};
    OwnedFile file{storage};
    daxo::Owned<UpdateManifest, updater_manifest_free> config{updater_manifest_alloc()};
};

namespace {

constexpr char kTag[] = "Updater";

constexpr std::array<const char*, 11> kValidationTexts = {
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

/// Where the boot path looks for the volumes: only these two.
constexpr std::array<std::string_view, 2> kBootVolumes = {"/ext/", "/bkp/"};

UpdateConfigValidation read_manifest(UpdateConfig* state, const char* path) {
    File* file = state->file;
    if (!storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        DAXO_LOG_E(kTag, "Failed to open manifest '%s'", path);
        storage_file_close(file);
        return UpdateConfigValidationManifestPathInvalid;
    }
    const uint64_t size = storage_file_size(file);
    const bool read = updater_manifest_init_from_file(state->config, file);
    storage_file_close(file);
    if (!read) {
        DAXO_LOG_E(kTag, "Failed to read manifest '%s'", path);
        return UpdateConfigValidationManifestInvalid;
    }
    if (size > kUpdateBootManifestMaxSize) {
        DAXO_LOG_E(kTag, "Manifest '%s' has %" PRIu64 " bytes, more than the boot path reads (%zu)",
                   path, size, kUpdateBootManifestMaxSize);
        return UpdateConfigValidationManifestInvalid;
    }
    return UpdateConfigValidationOK;
}

UpdateConfigValidation check_stage(UpdateConfig* state) {
    const UpdateManifest* manifest = state->config;
    const char* stage = updater_manifest_get_path(manifest, UpdateManifestPathStage);
    if (stage[0] == '\0') {
        DAXO_LOG_E(kTag, "Stage path is empty in manifest");
        return UpdateConfigValidationStageMissing;
    }
    File* file = state->file;
    const daxo::Finally close{[file] { storage_file_close(file); }};
    if (!storage_file_open(file, stage, FSAM_READ, FSOM_OPEN_EXISTING)) {
        DAXO_LOG_E(kTag, "Failed to open stage file %s", stage);
        return UpdateConfigValidationStageMissing;
    }
    const uint64_t size = storage_file_size(file);
    if (size == 0 || size > kUpdateStageMaxSize) {
        DAXO_LOG_E(kTag, "Stage %s has %" PRIu64 " bytes, outside 1 to %zu", stage, size,
                   kUpdateStageMaxSize);
        return UpdateConfigValidationStageIntegrityError;
    }
    const uint32_t expected = updater_manifest_get_updater_stage_crc32(manifest);
    const uint32_t actual = crc32_calc_file(file, nullptr, nullptr);
    if (actual != expected) {
        DAXO_LOG_E(kTag, "Stage %s CRC mismatch: expected %08" PRIX32 ", got %08" PRIX32, stage,
                   expected, actual);
        return UpdateConfigValidationStageIntegrityError;
    }
    return UpdateConfigValidationOK;
}

}  // namespace

UpdateConfig* update_config_alloc() {
    return new UpdateConfig;
}

void update_config_free(UpdateConfig* state) {
    delete state;
}

UpdateConfigValidation update_config_load(UpdateConfig* state, const char* manifest_path) {
    daxo_check(state && manifest_path);
    const daxo::String folder;
    path_extract_dirname(manifest_path, folder);

    if (const auto code = read_manifest(state, manifest_path)) return code;
    UpdateManifest* manifest = state->config;
    updater_manifest_prefix_paths(manifest, folder.c_str());
    DAXO_LOG_I(kTag, "Updater stage from manifest: %s",
               updater_manifest_get_path(manifest, UpdateManifestPathStage));

    const uint32_t version = updater_manifest_get_version(manifest);
    if (version != kUpdateManifestVersion) {
        DAXO_LOG_E(kTag, "Manifest version mismatch: expected %d, got %" PRIu32,
                   int{kUpdateManifestVersion}, version);
        return UpdateConfigValidationOutdatedManifestVersion;
    }
    const unsigned target = updater_manifest_get_target(manifest);
    const unsigned device = daxo_hal_version_get_hw_target();
    if (target != device) {
        DAXO_LOG_E(kTag, "Target mismatch: manifest for '%u', device is '%u'", target, device);
        return UpdateConfigValidationTargetMismatch;
    }
    return check_stage(state);
}

const UpdateManifest* update_config_get_manifest(const UpdateConfig* state) {
    daxo_check(state);
    return state->config;
}

const char* update_config_validation_get_error_str(UpdateConfigValidation code) {
    return code < kValidationTexts.size() ? kValidationTexts[code] : "Unknown error code";
}

bool update_config_write_pointer_file(Storage* storage, const char* manifest_path) {
    daxo_check(storage && manifest_path);
    DAXO_LOG_D(kTag, "Saving '%s' to pointer file", manifest_path);
    const std::string_view path = manifest_path;
    const bool on_boot_volume = std::ranges::any_of(
        kBootVolumes, [path](std::string_view root) { return path.starts_with(root); });
    if (!on_boot_volume || path.size() > kUpdatePointerMaxLength) {
        DAXO_LOG_E(kTag, "Manifest path '%s' is not one that the boot path can follow",
                   manifest_path);
        return false;
    }
    if (!storage_file_exists(storage, manifest_path)) {
        DAXO_LOG_E(kTag, "Manifest path '%s' does not exist", manifest_path);
        return false;
    }

    const OwnedFile file{storage};
    if (!storage_file_open(file, kUpdatePointerPath, FSAM_WRITE, FSOM_CREATE_ALWAYS)) {
        DAXO_LOG_E(kTag, "Failed to open pointer file %s for writing: %s", kUpdatePointerPath,
                   storage_file_get_error_desc(file));
        return false;
    }
    if (storage_file_write(file, path.data(), path.size()) != path.size()) {
        DAXO_LOG_E(kTag, "Failed to write to pointer file %s: %s", kUpdatePointerPath,
                   storage_file_get_error_desc(file));
        return false;
    }
    // The data may reach the card only now.
    if (!storage_file_close(file)) {
        DAXO_LOG_E(kTag, "Failed to write to pointer file %s: %s", kUpdatePointerPath,
                   storage_file_get_error_desc(file));
        return false;
    }
    return true;
}
