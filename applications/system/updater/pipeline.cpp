// The steps of an installation, each on the service's thread.

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "applications/system/updater/service.h"
#include "applications/system/updater/session_config.h"
#include "applications/system/updater/stage_result.h"
#include "lib/toolbox/digest.h"
#include "lib/toolbox/path.h"
#include "lib/toolbox/tar_archive.h"
#include "lib/toolbox/update_lib/update_config.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace {

constexpr auto& kTag = kUpdaterTag;
constexpr uint32_t kRebootDelayMs = 100;

UpdaterStatus status_of(FetchStatus status) {
    switch (status) {
    case FetchStatusOk: return UpdaterStatusOk;
    case FetchStatusError: return UpdaterStatusDownloadFailure;
    case FetchStatusAborted: return UpdaterStatusDownloadAbort;
    }
    return UpdaterStatusUnknownFailure;
}

void on_download_progress(const FetchProgress* progress, void* context) {
    static_cast<Updater*>(context)->change_update_state([&](UpdaterUpdateState& state) {
        state.event = UpdaterUpdateEventActionProgress;
        state.download.total_size = progress->total_download_size;
        state.download.received_size = progress->received_download_size;
        state.download.speed_bytes_per_sec = progress->speed_bytes_per_sec;
    });
}

void on_download_state(const char* text, void* context) {
    static_cast<Updater*>(context)->change_update_state([&](UpdaterUpdateState& state) {
        state.event = UpdaterUpdateEventDetailChange;
        snprintf(state.detail, sizeof state.detail, "%s", text);
    });
}

void on_download_done(FetchStatus status, void* context) {
    static_cast<Updater*>(context)->download_queue.put(
        {.is_abort_request = false, .status = status_of(status)});
}

/// The first part that the manifest names and the bundle lacks, or null. The stage cannot apply
/// half an update and say so, so a bundle without all its parts is never handed over.
const char* missing_part(Storage* storage, const UpdateManifest* manifest) {
    for (const UpdateManifestPath part : {UpdateManifestPathResources, UpdateManifestPath917,
                                          UpdateManifestPath917Radio, UpdateManifestPathDfu}) {
        const char* path = updater_manifest_get_path(manifest, part);
        if (path && *path && !storage_file_exists(storage, path)) return path;
    }
    return nullptr;
}

}  // namespace

UpdaterStatus Updater::do_download(UpdaterMessage& message) {
    const char* url = message.first.c_str();
    const char* path = message.second.c_str();
    DAXO_LOG_D(kTag, "Downloading update bundle from %s into %s", url, path);
    download_loader = fetch_loader_alloc();
    fetch_loader_set_callbacks(download_loader, {.context = this,
                                                 .on_progress = on_download_progress,
                                                 .on_state = on_download_state,
                                                 .on_done = on_download_done});
    updater_clear_way(storage, path, UpdaterPathKindFile);
    fetch_loader_start(download_loader, url, path);

    DownloadQueueMessage result;
    for (result = *download_queue.take(); result.is_abort_request;
         result = *download_queue.take()) {
        fetch_loader_stop(download_loader);
    }
    switch (result.status) {
    case UpdaterStatusOk: DAXO_LOG_D(kTag, "Update bundle downloaded successfully"); break;
    case UpdaterStatusDownloadFailure:
        DAXO_LOG_E(kTag, "Failed to download update bundle from %s into %s", url, path);
        break;
    case UpdaterStatusDownloadAbort: DAXO_LOG_D(kTag, "Update bundle download aborted"); break;
    default: DAXO_LOG_D(kTag, "Update bundle download caused unknown failure"); break;
    }
    fetch_loader_free(std::exchange(download_loader, nullptr));
    return result.status;
}

UpdaterStatus Updater::do_verify_bundle_sha(UpdaterMessage& message) {
    const char* path = message.first.c_str();
    DAXO_LOG_D(kTag, "Verifying SHA256 checksum of %s", path);
    const OwnedFile file{storage};
    const daxo::String digest;
    // The computed digits are lower-case; the expected ones may come in either case.
    if (!sha256_string_calc_file(file, path, digest, nullptr) ||
        !std::ranges::equal(digest.view(), message.second.view(), {}, tolower, tolower)) {
        DAXO_LOG_E(kTag, "SHA256 checksum verification failed for %s", path);
        return UpdaterStatusShaMismatch;
    }
    DAXO_LOG_D(kTag, "SHA256 checksum verified successfully");
    return UpdaterStatusOk;
}

UpdaterStatus Updater::do_unpack(UpdaterMessage& message) {
    const char* tar_path = message.first.c_str();
    const char* staging_path = message.second.c_str();
    DAXO_LOG_D(kTag, "Unpacking update bundle from %s into %s", tar_path, staging_path);
    updater_clear_way(storage, staging_path, UpdaterPathKindFolder);
    if (storage_dir_exists(storage, staging_path)) {
        DAXO_LOG_D(kTag, "Cleaning up staging directory recursively...");
        storage_simply_remove_recursive(storage, staging_path);
    }
    DAXO_LOG_D(kTag, "Creating staging directory...");
    if (!storage_simply_mkpath(storage, staging_path)) {
        DAXO_LOG_E(kTag, "Failed to create staging directory %s", staging_path);
        return UpdaterStatusUnpackCreateStagingDirectoryFailure;
    }
    const daxo::Owned<TarArchive, tar_archive_free> archive{tar_archive_alloc(storage)};
    if (!tar_archive_open(archive, tar_path, TarOpenModeReadAuto)) {
        DAXO_LOG_E(kTag, "Failed to open %s as .tar archive", tar_path);
        return UpdaterStatusUnpackArchiveOpenFailure;
    }
    if (!tar_archive_unpack_to(archive, staging_path, nullptr)) {
        DAXO_LOG_E(kTag, "Failed to unpack %s contents into %s", tar_path, staging_path);
        return UpdaterStatusUnpackArchiveUnpackFailure;
    }
    if (message.manifest_path_out) {
        daxo_string_printf(message.manifest_path_out, "%s/update.json", staging_path);
    }
    DAXO_LOG_D(kTag, "Update bundle unpacked successfully");
    return UpdaterStatusOk;
}

UpdaterStatus Updater::do_installation_prepare(UpdaterMessage& message) {
    const char* manifest_path = message.first.c_str();
    DAXO_LOG_D(kTag, "Preparing update bundle for installation using manifest %s", manifest_path);
    DAXO_LOG_D(kTag, "Checking for manifest...");
    if (!storage_file_exists(storage, manifest_path)) {
        DAXO_LOG_E(kTag, "Manifest file not found: %s", manifest_path);
        return UpdaterStatusInstallationPrepareManifestNotFound;
    }
    DAXO_LOG_D(kTag, "Loading manifest configuration...");
    const daxo::Owned<UpdateConfig, update_config_free> config{update_config_alloc()};
    const UpdateConfigValidation validation = update_config_load(config, manifest_path);
    if (validation != UpdateConfigValidationOK) {
        DAXO_LOG_E(kTag, "Failed to load updater configuration: %s",
                   update_config_validation_get_error_str(validation));
        return UpdaterStatusInstallationPrepareManifestInvalid;
    }
    const UpdateManifest* manifest = update_config_get_manifest(config);
    if (const char* missing = missing_part(storage, manifest)) {
        DAXO_LOG_E(kTag, "Manifest names a missing file: %s", missing);
        return UpdaterStatusInstallationPrepareManifestInvalid;
    }

    DAXO_LOG_D(kTag, "Checking security flags...");
    uint32_t device_flags = 0;
    if (updater_get_active_security_flags(&device_flags)) {
        const uint32_t bundle_flags =
            updater_manifest_get_security_flags(manifest) & kUpdaterSecurityMask;
        if (bundle_flags != (device_flags & kUpdaterSecurityMask)) {
            DAXO_LOG_E(kTag, "Security mismatch: manifest=0x%lx, device=0x%lx",
                       static_cast<unsigned long>(updater_manifest_get_security_flags(manifest)),
                       static_cast<unsigned long>(device_flags));
            return UpdaterStatusInstallationPrepareSecurityMismatch;
        }
        DAXO_LOG_I(kTag, "Security flags OK (0x%lx)", static_cast<unsigned long>(device_flags));
    } else {
        DAXO_LOG_W(kTag, "SL info not ready, skipping security check");
    }

    DAXO_LOG_D(kTag, "Setting up session config...");
    UpdaterSessionConfig session;
    updater_session_config_compose(manifest, &session);
    for (const char* own :
         {kUpdaterSessionConfigPath, kUpdatePointerPath, kUpdaterStageResultPath}) {
        updater_clear_way(storage, own, UpdaterPathKindFile);
    }
    if (!updater_session_config_save(&session)) {
        DAXO_LOG_E(kTag, "Failed to set up session config");
        return UpdaterStatusInstallationPrepareSessionConfigSetupFailure;
    }
    if (!updater_stage_result_delete(storage)) {
        DAXO_LOG_W(kTag, "Failed to remove the last update's result");
    }
    DAXO_LOG_D(kTag, "Setting up pointer file...");
    if (!update_config_write_pointer_file(storage, manifest_path)) {
        DAXO_LOG_E(kTag, "Failed to set up pointer file");
        updater_session_config_delete();
        return UpdaterStatusInstallationPreparePointerSetupFailure;
    }
    DAXO_LOG_D(kTag, "Update bundle prepared for installation successfully");
    return UpdaterStatusOk;
}

UpdaterStatus Updater::do_installation_apply(UpdaterMessage&) {
    daxo_hal_nvm_set_boot_mode(DaxoHalNvmBootModeUpdate);
    DAXO_LOG_D(kTag, "Boot mode set to \"update\", device will reboot...");
    daxo_delay_ms(kRebootDelayMs);
    power_reboot(power, PowerRebootNormalU5);
    daxo_crash("Reboot into the update failed");
}
