/// The firmware updater's service ("UpdaterSvc", record "updater").
///
/// Every step that changes the installed firmware runs on the service's thread, inside an update
/// session that holds the update lock: only one way of installing (upload, install from a URL,
/// shell, settings app, automatic update) runs at a time. Progress, the last check's result and
/// the settings are observable states; their callbacks run on the writer's thread under the
/// state's lock, so subscribers only copy and post.
#pragma once

#include <cstddef>
#include <cstdint>

struct DaxoState;
struct DaxoString;
struct Updater;

inline constexpr char RECORD_UPDATER[] = "updater";

enum UpdaterStatus : uint8_t {
    UpdaterStatusOk,
    UpdaterStatusBatteryLow,
    UpdaterStatusVesk,  ///< Another update session or check is in progress.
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
    UpdaterStatusCount,
};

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

inline constexpr size_t kUpdaterDetailSize = 128;

/// The progress of the running update session.
struct UpdaterUpdateState {
    struct {
        size_t total_size;
        size_t received_size;
        uint32_t speed_bytes_per_sec;
    } download;
    UpdaterUpdateEvent event;
    UpdaterUpdateAction action;
    UpdaterStatus status;
    char detail[kUpdaterDetailSize];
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

/// The caller's strings; any may be null.
struct UpdateCheckInfo {
    DaxoString* version;
    DaxoString* url;
    DaxoString* id;
    DaxoString* sha256;
    DaxoString* changelog;
};

inline constexpr size_t kUpdaterCheckUrlSize = 513;
inline constexpr size_t kUpdaterChannelIdSize = 33;

/// The settings' present layout, which their file's version 2 holds.
struct UpdaterSettingsV2 {
    char check_url[kUpdaterCheckUrlSize];  ///< "default" is the product's own directory.
    char check_channel_id[kUpdaterChannelIdSize];
    int check_startup_interval;     ///< ms, to the first check after start or a change.
    int check_interval;             ///< ms, between checks after one succeeded.
    bool autoupdate_enabled;        ///< Installs by itself in the daily window.
    int autoupdate_interval_start;  ///< Minute of the local day, inclusive.
    int autoupdate_interval_end;    ///< Exclusive; below the start it wraps over midnight.
    int autoupdate_attempt_delay;   ///< ms between attempts.
};
using UpdaterSettings = UpdaterSettingsV2;

inline constexpr char kUpdaterBundlePath[] = "/ext/update/bundle.tar";
inline constexpr char kUpdaterStagingPath[] = "/ext/update/staging";
inline constexpr char kUpdaterManifestPath[] = "/ext/update/staging/update.json";

struct Storage;

enum UpdaterPathKind : uint8_t {
    UpdaterPathKindFile,
    UpdaterPathKindFolder,
};

/// Removes whatever stands where `path` or a folder on its way must go, when it lies below
/// "/ext/update" or is the pointer, session or result file, which are the updater's own: a file in
/// place of a folder, a folder in place of the file. Paths elsewhere are left alone. Any thread.
void updater_clear_way(Storage* storage, const char* path, UpdaterPathKind kind);

// Sessions. Any thread; none of these wait for the service.

/// BatteryLow when the charge is too low, Vesk when a session runs; else takes the update lock.
UpdaterStatus updater_session_start(Updater* updater);

/// Whether a session holds the update lock at this moment.
bool updater_is_session_running(Updater* updater);

/// Ends the session and frees the lock, which a session on another thread may have taken.
void updater_session_stop(Updater* updater);

// The steps of an installation. Each needs a session (else the system stops); with `do_wait` the
// call returns the step's result, without it Ok once queued. Null paths take the defaults above.

UpdaterStatus updater_download(Updater* updater, const char* url, const char* path, bool do_wait);

/// Stops a running download. Kept for the next download when none runs.
void updater_abort_download(Updater* updater);

UpdaterStatus updater_verify_bundle_sha(Updater* updater, const char* tar_path, const char* sha,
                                        bool do_wait);

/// Unpacks into a staging folder emptied first; `manifest_path`, unless null, gets the manifest's.
UpdaterStatus updater_unpack(Updater* updater, const char* tar_path, const char* staging_path,
                             DaxoString* manifest_path, bool do_wait);

/// Validates the manifest and writes the session and pointer files.
UpdaterStatus updater_installation_prepare(Updater* updater, const char* manifest_path,
                                           bool do_wait);

/// Sets the boot mode to update and reboots. Returns only without `do_wait`.
void updater_installation_apply(Updater* updater, bool do_wait);

/// Downloads, verifies (unless `sha256` is null), unpacks, prepares and applies on a thread of its
/// own, inside the session that the caller started; that thread ends the session.
void updater_install_from_url(Updater* updater, const char* url, const char* sha256);

// Checks and automatic updates.

/// Ok when a check began, Vesk when one runs. The outcome comes in the check state.
UpdaterStatus updater_check_for_update(Updater* updater);

/// Counted: every pause needs its resume. Any thread; neither waits.
void updater_pause_autoupdates(Updater* updater);
void updater_resume_autoupdates(Updater* updater);
bool updater_are_autoupdates_paused(Updater* updater);

/// Whether automatic updates are switched on in the settings.
bool updater_is_autoupdate_enabled(Updater* updater);

// Settings and states.

void updater_get_settings(Updater* updater, UpdaterSettings* settings);

/// Waits until they are saved and applied. False when saving failed, which changes nothing.
bool updater_set_settings(Updater* updater, const UpdaterSettings* settings);

DaxoState* updater_get_update_state(Updater* updater);    ///< Holds `UpdaterUpdateState`.
DaxoState* updater_get_check_state(Updater* updater);     ///< Holds `UpdaterCheckState`.
DaxoState* updater_get_settings_state(Updater* updater);  ///< Holds `UpdaterSettings`.

/// Copies the last update found into the strings that are given.
void updater_get_check_info(Updater* updater, UpdateCheckInfo* info);

/// BatteryLow at a charge of 39 % or less, unless the debug flag is set and USB powers the device.
UpdaterStatus updater_get_allowance_status(Updater* updater);

// How the co-processor's two images are protected.
inline constexpr uint32_t kUpdaterSecurityNwpSigned = 1 << 0;
inline constexpr uint32_t kUpdaterSecurityM4Signed = 1 << 1;
inline constexpr uint32_t kUpdaterSecurityNwpEncrypted = 1 << 2;
inline constexpr uint32_t kUpdaterSecurityM4Encrypted = 1 << 3;
inline constexpr uint32_t kUpdaterSecurityMask = 0xF;

/// False while the co-processor has not reported.
bool updater_get_active_security_flags(uint32_t* flags_out);

/// The running firmware's version, or its commit when it has no release version.
const char* updater_get_active_version();

const char* updater_get_status_string(UpdaterStatus status);
