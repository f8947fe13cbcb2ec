/// The updater's three observable states and its settings, as the updater will publish them. Until
/// it does, they stand at their initial values: no session, no check made, the factory settings.
#pragma once

#include <cstddef>
#include <cstdint>

struct DaxoState;
struct DaxoString;
struct Updater;

enum UpdaterUpdateEvent : uint8_t {
    UpdaterUpdateEventSessionStart,
    UpdaterUpdateEventSessionStop,
    UpdaterUpdateEventActionBegin,
    UpdaterUpdateEventActionDone,
    UpdaterUpdateEventDetailChange,
    UpdaterUpdateEventActionProgress,
    UpdaterUpdateEventNone,
};

enum UpdaterUpdateAction : uint8_t {
    UpdaterUpdateActionDownload,
    UpdaterUpdateActionShaVerification,
    UpdaterUpdateActionUnpack,
    UpdaterUpdateActionInstallationPrepare,
    UpdaterUpdateActionInstallationApply,
    UpdaterUpdateActionNone,
};

enum UpdaterStatus : uint8_t {
    UpdaterStatusOk,
    UpdaterStatusBatteryLow,
    UpdaterStatusVesk,
    UpdaterStatusDownloadFailure,
    UpdaterStatusDownloadAbort,
    UpdaterStatusShaMismatch,
    UpdaterStatusUnpackCreateStagingDirectoryFailure,
    UpdaterStatusUnpackArchiveOpenFailure,
    UpdaterStatusUnpackArchiveUnpackFailure,
    UpdaterStatusInstallationPrepareManifestNotFound,
    UpdaterStatusInstallationPrepareManifestInvalid,
    UpdaterStatusInstallationPrepareSecurityMismatch,
    UpdaterStatusInstallationPrepareSessionConfigSetupFailure,
    UpdaterStatusInstallationPreparePointerSetupFailure,
    UpdaterStatusUnknownFailure,
};

struct UpdaterUpdateState {
    struct {
        size_t total_size;
        size_t received_size;
        uint32_t speed_bytes_per_sec;
    } download;
    UpdaterUpdateEvent event;
    UpdaterUpdateAction action;
    UpdaterStatus status;
    char detail[128];
};

enum UpdaterCheckResult : uint8_t {
    UpdaterCheckResultAvailable,
    UpdaterCheckResultNotAvailable,
    UpdaterCheckResultFailure,
    UpdaterCheckResultNone,
};

enum UpdaterCheckEvent : uint8_t {
    UpdaterCheckEventStart,
    UpdaterCheckEventStop,
    UpdaterCheckEventNone,
};

struct UpdaterCheckState {
    UpdaterCheckResult result;
    UpdaterCheckEvent event;
};

/// The last update found. Each string that is given receives its value.
struct UpdateCheckInfo {
    DaxoString* version;
    DaxoString* url;
    DaxoString* id;
    DaxoString* sha256;
    DaxoString* changelog;
};

struct UpdaterSettingsV2 {
    char check_url[513];
    char check_channel_id[33];
    int32_t check_startup_interval;  ///< ms
    int32_t check_interval;          ///< ms
    bool autoupdate_enabled;
    int32_t autoupdate_interval_start;  ///< Minutes of the local day.
    int32_t autoupdate_interval_end;    ///< Exclusive; below the start, the window wraps.
    int32_t autoupdate_attempt_delay;   ///< ms
};
using UpdaterSettings = UpdaterSettingsV2;

/// The observable `UpdaterUpdateState`.
DaxoState* updater_get_update_state(Updater* updater);

/// The observable `UpdaterCheckState`.
DaxoState* updater_get_check_state(Updater* updater);

/// The observable `UpdaterSettings`.
DaxoState* updater_get_settings_state(Updater* updater);

void updater_get_settings(Updater* updater, UpdaterSettings* settings);

void updater_get_check_info(Updater* updater, UpdateCheckInfo* info);
