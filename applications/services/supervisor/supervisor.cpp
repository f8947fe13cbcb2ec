/// Warns of the faults that no app can handle, and ends them: by switching off, by a reboot, or by
/// repairing the storage. It publishes no record.
#include "applications/services/intercom/intercom.h"
#include "applications/services/js_runner/js_runner.h"
#include "applications/services/log_storage/log_storage.h"
#include "applications/services/matter/matter.h"
#include "applications/services/power/power.h"
#include "applications/services/storage/storage.h"
#include "applications/services/supervisor/warning_screen.h"
#include "applications/system/updater_cli/sl_updater.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace {

constexpr char kTag[] = "Supervisor";
constexpr char kLinkFailureLog[] = "/ext/intercom_failure_log.txt";
constexpr char kBackup[] = "/bkp";
constexpr char kExternal[] = "/ext";

constexpr size_t kSecondsToPowerOff = 30;
constexpr uint32_t kRebootDelayMs = 100;

/// A fault this soon after the start would come back after a reboot, over and over.
constexpr uint64_t kEarlyFaultMs = 30'000;

bool may_reboot_on_fault() {
    return !daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug) && daxo_get_uptime_ms() > kEarlyFaultMs;
}

class Supervisor {
public:
    void run();

private:
    void check_partitions();

    void on_power(const PowerEvent& event);
    void on_countdown_tick();
    void on_link_status(IntercomStatus status);
    void on_matter(const MatterEvent& event);
    void on_ok_pressed();
    void on_js_fatal(const JsRunnerFatal& fatal);

    void make_filesystem();
    void format_partition(const char* path);
    void reboot();

    daxo::EventLoop loop_;

    // First of all: a flat battery is announced only once, whenever the others are ready.
    daxo::Record<Power> power_{RECORD_POWER};
    daxo::Mailbox<PowerEvent> power_events_{loop_, daxo::bind<&Supervisor::on_power>(this)};
    daxo::Subscription<PowerEvent> power_subscription_{power_get_pubsub(power_), power_events_};

    daxo::Record<Storage> storage_{RECORD_STORAGE};
    daxo::Wakeup ok_pressed_{loop_, daxo::bind<&Supervisor::on_ok_pressed>(this)};
    WarningScreen screen_{ok_pressed_};

    daxo::LoopTimer countdown_{loop_, daxo::bind<&Supervisor::on_countdown_tick>(this),
                               DaxoEventLoopTimerTypePeriodic};
    size_t seconds_left_ = 0;

    daxo::Record<Intercom> intercom_{RECORD_INTERCOM};
    daxo::Mailbox<IntercomStatus> link_statuses_{loop_,
                                                 daxo::bind<&Supervisor::on_link_status>(this)};
    daxo::Subscription<IntercomStatus> link_subscription_{intercom_get_state(intercom_),
                                                          link_statuses_};

    daxo::Record<Matter> matter_{RECORD_MATTER};
    daxo::Mailbox<MatterEvent> matter_events_{loop_, daxo::bind<&Supervisor::on_matter>(this)};
    daxo::Subscription<MatterEvent> matter_subscription_{matter_get_pubsub(matter_),
                                                         matter_events_};

    daxo::Record<JsRunner> js_runner_{RECORD_JS_RUNNER};
    daxo::Mailbox<JsRunnerFatal> js_fatals_{loop_, daxo::bind<&Supervisor::on_js_fatal>(this)};
    daxo::Subscription<JsRunnerFatal> js_fatal_subscription_{js_runner_get_fatal_pubsub(js_runner_),
                                                             js_fatals_};
};

void Supervisor::run() {
    screen_.set_active(SupervisorWarningTypeBatteryNotReady, !power_is_battery_ready(power_));
    check_partitions();
    loop_.run();
}

void Supervisor::check_partitions() {
    const bool has_backup = storage_sd_status(storage_, kBackup) == FSE_OK;
    const bool has_external = storage_sd_status(storage_, kExternal) == FSE_OK;
    if (!has_backup && !has_external) {
        DAXO_LOG_E(kTag, "No partitions found");
        screen_.set_active(SupervisorWarningTypeStorageNoPartitions, true);
    } else if (!has_backup) {
        DAXO_LOG_E(kTag, "Backup partition not found");
        screen_.set_active(SupervisorWarningTypeStorageNoBackup, true);
    } else if (!has_external) {
        DAXO_LOG_E(kTag, "External partition not found");
        screen_.set_active(SupervisorWarningTypeStorageNoExternal, true);
    } else {
        DAXO_LOG_I(kTag, "All partitions are OK");
    }
}

void Supervisor::on_power(const PowerEvent& event) {
    switch (event.type) {
    case PowerEventBatteryCriticalStart:
        DAXO_LOG_I(kTag, "Battery critical warning received");
        screen_.set_active(SupervisorWarningTypeBatteryCritical, true);
        seconds_left_ = kSecondsToPowerOff;
        countdown_.start(1s);
        break;
    case PowerEventBatteryCriticalStop:
        DAXO_LOG_I(kTag, "Clearing battery critical warning");
        countdown_.stop();
        screen_.set_active(SupervisorWarningTypeBatteryCritical, false);
        break;
    case PowerEventBatteryNotPresent:
        DAXO_LOG_I(kTag, "Battery not present warning received");
        screen_.set_active(SupervisorWarningTypeBatteryNotReady, true);
        break;
    case PowerEventBatteryPresent:
        DAXO_LOG_I(kTag, "Battery present event received");
        screen_.set_active(SupervisorWarningTypeBatteryNotReady, false);
        break;
    default: break;
    }
}

void Supervisor::on_countdown_tick() {
    // The owner gets the full time to read it, so a more urgent warning holds the count.
    if (screen_.shown() != &supervisor_get_warning(SupervisorWarningTypeBatteryCritical)) return;

    if (seconds_left_ > 0) --seconds_left_;
    if (seconds_left_ == 0) {
        DAXO_LOG_I(kTag, "Battery critical timeout reached");
        if (!power_off(power_)) {
            DAXO_LOG_E(kTag, "Power off failed");
            countdown_.stop();
        }
    }
    const daxo::String text{daxo_string_alloc_printf("Power off in %02zu:%02zu", seconds_left_ / 60,
                                                     seconds_left_ % 60)};
    screen_.set_auxiliary_text(text.c_str());
}

void Supervisor::on_link_status(IntercomStatus status) {
    if (status == IntercomStatusOk || status == IntercomStatusUnknown) return;
    if (sl_updater_is_flashing()) {
        // Its boot loader answers no frames, and the flashing ends in a restart of both chips.
        DAXO_LOG_W(kTag, "Link lost while the co-processor is flashed: 0x%X", status);
        return;
    }

    DAXO_LOG_E(kTag, "Intercom error received: 0x%X", status);
    const daxo::Record<LogStorage> logs{RECORD_LOG_STORAGE};
    log_storage_dump(logs, kLinkFailureLog);
    log_storage_suspend_remote(logs);

    if (status != IntercomStatusErrorSync && may_reboot_on_fault()) return reboot();
    screen_.set_active(SupervisorWarningTypeIntercomError, true);
}

void Supervisor::on_matter(const MatterEvent& event) {
    if (event.type != MatterEventTypeWillReboot) return;
    DAXO_LOG_I(kTag, "Will Reboot event received");
    screen_.set_active(SupervisorWarningTypeRebooting, true);
}

void Supervisor::on_js_fatal(const JsRunnerFatal& fatal) {
    DAXO_LOG_I(kTag, "JS fatal event received with code %d", fatal);
    if (may_reboot_on_fault()) return reboot();
    screen_.set_active(fatal == JsRunnerFatalOutOfMemory ? SupervisorWarningTypeJsOutOfMemory
                                                         : SupervisorWarningTypeJsError,
                       true);
}

void Supervisor::on_ok_pressed() {
    DAXO_LOG_I(kTag, "OK pressed event received");
    const SupervisorWarning* warning = screen_.shown();
    if (!warning || warning->repair == SupervisorRepair::None) return;

    screen_.show_message("Resetting device...\nPlease wait");
    if (warning->repair == SupervisorRepair::MakeFilesystem) {
        make_filesystem();
    } else {
        format_partition(warning->repair == SupervisorRepair::FormatBackup ? kBackup : kExternal);
    }
    daxo_hal_nvm_reset();
    reboot();
}

void Supervisor::make_filesystem() {
    DAXO_LOG_I(kTag, "Creating filesystem...");
    if (const FS_Error error = storage_sd_make_filesystem(storage_, "/")) {
        DAXO_LOG_E(kTag, "Failed to create filesystem: %s", storage_error_get_desc(error));
    } else {
        DAXO_LOG_I(kTag, "Filesystem was successfully created");
    }
}

void Supervisor::format_partition(const char* path) {
    DAXO_LOG_I(kTag, "Formatting %s partition...", path);
    if (const FS_Error error = storage_sd_format(storage_, path)) {
        DAXO_LOG_E(kTag, "Failed to format %s partition: %s", path, storage_error_get_desc(error));
    } else {
        DAXO_LOG_I(kTag, "Partition %s formatted successfully", path);
    }
}

void Supervisor::reboot() {
    DAXO_LOG_I(kTag, "Rebooting...");
    daxo_delay_ms(kRebootDelayMs);
    power_reboot(power_, PowerRebootNormal);
}

}  // namespace

int32_t supervisor_start(void*) {
    (new Supervisor)->run();
    return 0;
}
