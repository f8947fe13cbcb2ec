#include "applications/system/updater/updater.h"

#include <cstdio>
#include <cstring>

#include "applications/system/updater/service.h"
#include "applications/system/updater/settings.h"
#include "applications/system/updater/stage_result.h"
#include "lib/version/version.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace {

constexpr uint8_t kLowestCharge = 40;  // percent
constexpr char kNotAppliedPrefix[] = "Update not applied: ";

struct MessageHandler {
    UpdaterStatus (Updater::*handler)(UpdaterMessage&);
    UpdaterUpdateAction action;  ///< What the progress state reports; None reports nothing.
};

/// By `MessageType`.
constexpr MessageHandler message_handlers[] = {
    {&Updater::do_session_start, UpdaterUpdateActionNone},
    {&Updater::do_session_stop, UpdaterUpdateActionNone},
    {&Updater::do_download, UpdaterUpdateActionDownload},
    {&Updater::do_verify_bundle_sha, UpdaterUpdateActionShaVerification},
    {&Updater::do_unpack, UpdaterUpdateActionUnpack},
    {&Updater::do_installation_prepare, UpdaterUpdateActionInstallationPrepare},
    {&Updater::do_installation_apply, UpdaterUpdateActionInstallationApply},
    {&Updater::do_check_for_update, UpdaterUpdateActionNone},
    {&Updater::do_set_settings, UpdaterUpdateActionNone},
};

/// By `UpdaterStatus`.
constexpr const char* status_strings[] = {
    "Success",
    "Battery level too low",
    "Operation already in progress",
    "Failed to download update bundle",
    "Download aborted",
    "SHA256 checksum verification failed",
    "Failed to create staging directory",
    "Failed to open tar file",
    "Failed to unpack tar file",
    "Manifest not found",
    "Failed to validate manifest",
    "Bundle security mismatch",
    "Failed to save session config",
    "Failed to write pointer file",
    "Unknown error",
};
static_assert(std::size(status_strings) == UpdaterStatusCount);

void dispatch(Updater* updater, UpdaterMessage* message) {
    const MessageHandler& row = message_handlers[message->type];
    if (row.action != UpdaterUpdateActionNone) {
        updater->change_update_state([&](UpdaterUpdateState& state) {
            state.event = UpdaterUpdateEventActionBegin;
            state.action = row.action;
            state.status = UpdaterStatusVesk;
        });
    }
    const UpdaterStatus status = (updater->*row.handler)(*message);
    if (row.action != UpdaterUpdateActionNone) {
        updater->change_update_state([&](UpdaterUpdateState& state) {
            state.event = UpdaterUpdateEventActionDone;
            state.status = status;
        });
    }
    if (message->reply) message->reply->send(status);
    delete message;
}

UpdaterMessage* make_message(MessageType type, const char* first = nullptr,
                             const char* second = nullptr) {
    auto* message = new UpdaterMessage{type};
    if (first) daxo_string_set_str(message->first, first);
    if (second) daxo_string_set_str(message->second, second);
    return message;
}

}  // namespace

Updater::Updater() {
    updater_settings_load(&settings);
    settings_state.set(settings);
    setup_checks();
    UpdaterUpdateState initial{};
    initial.event = UpdaterUpdateEventNone;
    initial.action = UpdaterUpdateActionNone;
    char error[kUpdaterDetailSize - sizeof kNotAppliedPrefix + 1];
    if (updater_stage_result_read_error(storage, error, sizeof error)) {
        // The hand-over itself went well, so this is the only place where the failure shows.
        DAXO_LOG_E(kUpdaterTag, "The last update was not applied: %s", error);
        initial.event = UpdaterUpdateEventActionDone;
        initial.action = UpdaterUpdateActionInstallationApply;
        initial.status = UpdaterStatusUnknownFailure;
        snprintf(initial.detail, sizeof initial.detail, "%s%s", kNotAppliedPrefix, error);
    }
    update_state.set(initial);
}

UpdaterStatus Updater::submit(UpdaterMessage* message, bool do_wait) {
    if (!do_wait) {
        message_queue.post([this, message] { dispatch(this, message); });
        return UpdaterStatusOk;
    }
    daxo::Reply<UpdaterStatus> reply;
    message->reply = &reply;
    message_queue.post([this, message] { dispatch(this, message); });
    return reply.wait();
}

void Updater::require_session() const {
    daxo_check(daxo_semaphore_get_count(update_lock) == 0);
}

UpdaterStatus updater_allowance_of(uint8_t charge, bool is_debug, bool has_usb) {
    return charge >= kLowestCharge || (is_debug && has_usb) ? UpdaterStatusOk
                                                            : UpdaterStatusBatteryLow;
}

UpdaterStatus Updater::allowance_status() {
    PowerInfo info;
    power_get_info(power, &info);
    return updater_allowance_of(info.charge, daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug),
                                power_is_usb_connected(power));
}

UpdaterStatus Updater::do_session_start(UpdaterMessage&) {
    change_update_state(
        [](UpdaterUpdateState& state) { state.event = UpdaterUpdateEventSessionStart; });
    return UpdaterStatusOk;
}

UpdaterStatus Updater::do_session_stop(UpdaterMessage&) {
    change_update_state(
        [](UpdaterUpdateState& state) { state.event = UpdaterUpdateEventSessionStop; });
    return UpdaterStatusOk;
}

UpdaterStatus Updater::do_set_settings(UpdaterMessage& message) {
    if (!updater_settings_save(&message.set_settings)) return UpdaterStatusUnknownFailure;
    apply_settings(message.set_settings);
    settings_state.set(settings);
    return UpdaterStatusOk;
}

UpdaterStatus updater_session_start(Updater* updater) {
    daxo_check(updater);
    const UpdaterStatus allowance = updater->allowance_status();
    if (allowance != UpdaterStatusOk) return allowance;
    if (!updater->update_lock.acquire(0ms)) return UpdaterStatusVesk;
    return updater->submit(make_message(MessageTypeSessionStart), false);
}

bool updater_is_session_running(Updater* updater) {
    daxo_check(updater);
    return daxo_semaphore_get_count(updater->update_lock) == 0;
}

void updater_session_stop(Updater* updater) {
    daxo_check(updater);
    updater->submit(make_message(MessageTypeSessionStop), false);
    updater->update_lock.release();
}

UpdaterStatus updater_download(Updater* updater, const char* url, const char* path, bool do_wait) {
    daxo_check(updater && url);
    updater->require_session();
    while (updater->download_queue.take(0ms)) {
    }
    return updater->submit(make_message(MessageTypeDownload, url, path ? path : kUpdaterBundlePath),
                           do_wait);
}

void updater_abort_download(Updater* updater) {
    daxo_check(updater);
    updater->download_queue.put({.is_abort_request = true, .status = UpdaterStatusOk}, 0ms);
}

UpdaterStatus updater_verify_bundle_sha(Updater* updater, const char* tar_path, const char* sha,
                                        bool do_wait) {
    daxo_check(updater && sha);
    updater->require_session();
    return updater->submit(
        make_message(MessageTypeVerifyBundleSha, tar_path ? tar_path : kUpdaterBundlePath, sha),
        do_wait);
}

UpdaterStatus updater_unpack(Updater* updater, const char* tar_path, const char* staging_path,
                             DaxoString* manifest_path, bool do_wait) {
    daxo_check(updater);
    updater->require_session();
    UpdaterMessage* message =
        make_message(MessageTypeUnpack, tar_path ? tar_path : kUpdaterBundlePath,
                     staging_path ? staging_path : kUpdaterStagingPath);
    message->manifest_path_out = manifest_path;
    return updater->submit(message, do_wait);
}

UpdaterStatus updater_installation_prepare(Updater* updater, const char* manifest_path,
                                           bool do_wait) {
    daxo_check(updater);
    updater->require_session();
    return updater->submit(make_message(MessageTypeInstallationPrepare,
                                        manifest_path ? manifest_path : kUpdaterManifestPath),
                           do_wait);
}

void updater_installation_apply(Updater* updater, bool do_wait) {
    daxo_check(updater);
    updater->require_session();
    updater->submit(make_message(MessageTypeInstallationApply), do_wait);
}

void updater_install_from_url(Updater* updater, const char* url, const char* sha256) {
    daxo_check(updater && url);
    updater->require_session();
    updater->start_install(url, sha256, false);
}

UpdaterStatus updater_check_for_update(Updater* updater) {
    daxo_check(updater);
    return updater->submit(make_message(MessageTypeCheckForUpdate), true);
}

void updater_get_settings(Updater* updater, UpdaterSettings* settings) {
    daxo_check(updater && settings);
    *settings = updater->settings_state.get();
}

bool updater_set_settings(Updater* updater, const UpdaterSettings* settings) {
    daxo_check(updater && settings);
    UpdaterMessage* message = make_message(MessageTypeSetSettings);
    message->set_settings = *settings;
    return updater->submit(message, true) == UpdaterStatusOk;
}

bool updater_is_autoupdate_enabled(Updater* updater) {
    daxo_check(updater);
    return updater->settings_state.get().autoupdate_enabled;
}

DaxoState* updater_get_update_state(Updater* updater) {
    daxo_check(updater);
    return updater->update_state.handle();
}

DaxoState* updater_get_check_state(Updater* updater) {
    daxo_check(updater);
    return updater->check_state.handle();
}

DaxoState* updater_get_settings_state(Updater* updater) {
    daxo_check(updater);
    return updater->settings_state.handle();
}

void updater_get_check_info(Updater* updater, UpdateCheckInfo* info) {
    daxo_check(updater && info);
    const daxo::Lock lock{updater->check_info_mutex};
    const std::pair<DaxoString*, DaxoString*> copies[] = {
        {info->version, updater->check_version},
        {info->url, updater->check_url},
        {info->id, updater->check_id},
        {info->sha256, updater->check_sha256},
        {info->changelog, updater->check_changelog},
    };
    for (const auto& [to, from] : copies) {
        if (to) daxo_string_set(to, from);
    }
}

UpdaterStatus updater_get_allowance_status(Updater* updater) {
    daxo_check(updater);
    return updater->allowance_status();
}

const char* updater_get_active_version() {
    const Version* build = version_get();
    const char* version = version_get_version(build);
    if (!version || !*version || *version == 'r') return version_get_githash(build);
    return version;
}

const char* updater_get_status_string(UpdaterStatus status) {
    return status < UpdaterStatusCount ? status_strings[status] : "Unknown error code";
}

int32_t updater_srv(void*) {
    auto* updater = new Updater;  // Services never end.
    daxo_record_create(RECORD_UPDATER, updater);
    updater->run();
    return 0;
}
