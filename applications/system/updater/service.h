/// The updater service's object. Private to this folder: the rest of the firmware sees updater.h.
#pragma once

#include <atomic>

#include "applications/services/power/power.h"
#include "applications/services/storage/storage.h"
#include "applications/system/updater/checker.h"
#include "applications/system/updater/updater.h"
#include "lib/daxo/daxo.h"
#include "lib/fetch/fetch_loader.h"

inline constexpr char kUpdaterTag[] = "Updater";

enum MessageType : uint8_t {
    MessageTypeSessionStart,
    MessageTypeSessionStop,
    MessageTypeDownload,
    MessageTypeVerifyBundleSha,
    MessageTypeUnpack,
    MessageTypeInstallationPrepare,
    MessageTypeInstallationApply,
    MessageTypeCheckForUpdate,
    MessageTypeSetSettings,
};

/// One request. The handler owns it; a caller that waits keeps the reply on its stack.
struct UpdaterMessage {
    MessageType type;
    daxo::String first;   ///< url, tar_path or manifest_path
    daxo::String second;  ///< path, sha or staging_path
    DaxoString* manifest_path_out = nullptr;
    UpdaterSettings set_settings{};
    daxo::Reply<UpdaterStatus>* reply = nullptr;
};

/// Whether the battery allows an update: at 40 % and more, or on a bench (debug flag and USB).
UpdaterStatus updater_allowance_of(uint8_t charge, bool is_debug, bool has_usb);

struct DownloadQueueMessage {
    bool is_abort_request;
    UpdaterStatus status;
};

struct Updater : daxo::Pinned {
    Updater();
    void run() { event_loop.run(); }

    UpdaterStatus submit(UpdaterMessage* message, bool do_wait);
    void require_session() const;
    void set_update_state(const UpdaterUpdateState& state) { update_state.set(state); }
    template <typename Change>
    void change_update_state(Change&& change) {
        update_state.update(change);
    }

    UpdaterStatus allowance_status();

    // Steps, on the service's thread.
    UpdaterStatus do_session_start(UpdaterMessage& message);
    UpdaterStatus do_session_stop(UpdaterMessage& message);
    UpdaterStatus do_download(UpdaterMessage& message);
    UpdaterStatus do_verify_bundle_sha(UpdaterMessage& message);
    UpdaterStatus do_unpack(UpdaterMessage& message);
    UpdaterStatus do_installation_prepare(UpdaterMessage& message);
    UpdaterStatus do_installation_apply(UpdaterMessage& message);
    UpdaterStatus do_check_for_update(UpdaterMessage& message);
    UpdaterStatus do_set_settings(UpdaterMessage& message);

    // Checks and automatic updates.
    void setup_checks();
    void apply_settings(const UpdaterSettings& settings);
    void on_check_timer();
    void on_check_done(bool is_success);
    void on_autoupdate_timer();
    void check_done(bool is_success, const UpdaterCheckerInfo* info, uint32_t generation);
    bool is_paused() const;

    // Installs from `install_url` on the thread "UpdateInstall".
    void start_install(const char* url, const char* sha256, bool is_autoupdate);
    int32_t install();

    daxo::Record<Storage> storage{RECORD_STORAGE};
    daxo::Record<Power> power{RECORD_POWER};
    daxo::EventLoop event_loop;
    daxo::Requests message_queue{event_loop, 8};
    UpdaterSettings settings{};
    daxo::State<UpdaterSettings> settings_state;
    daxo::Semaphore update_lock{1, 1};
    daxo::State<UpdaterUpdateState> update_state;
    FetchLoader* download_loader = nullptr;
    daxo::Queue<DownloadQueueMessage> download_queue{1};

    UpdateChecker* update_checker = update_checker_alloc();
    daxo::State<UpdaterCheckState> check_state;
    daxo::LoopTimer check_timer{event_loop, daxo::bind<&Updater::on_check_timer>(this)};
    daxo::Milliseconds check_timer_interval{0};
    daxo::Mutex check_info_mutex;
    daxo::String check_version, check_url, check_id, check_sha256, check_changelog;
    /// Changes with the URL or the channel, so that a check begun before leaves no result. Changed
    /// and tested under `check_info_mutex`, which a finished check holds while it records.
    std::atomic<uint32_t> check_generation = 0;
    uint32_t running_check_generation = 0;
    daxo::Mailbox<bool> check_done_events{event_loop, daxo::bind<&Updater::on_check_done>(this)};

    daxo::String install_url, install_sha256;
    bool install_is_autoupdate = false;
    daxo::LoopTimer autoupdate_timer{event_loop, daxo::bind<&Updater::on_autoupdate_timer>(this),
                                     DaxoEventLoopTimerTypePeriodic};
    daxo::Semaphore autoupdate_semaphore{UINT32_MAX, UINT32_MAX};
};
