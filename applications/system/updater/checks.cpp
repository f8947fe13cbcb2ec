// Update checks on a timer and on request, and automatic updates in the daily window.

#include <cstring>

#include "applications/services/time/time.h"
#include "applications/system/updater/service.h"
#include "applications/system/updater/settings.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace {

constexpr auto& kTag = kUpdaterTag;
constexpr int kMinutesPerHour = 60;

bool is_in_window(int minutes, int start, int end) {
    if (end < start) return minutes >= start || minutes < end;
    return start <= minutes && minutes < end;
}

}  // namespace

void Updater::setup_checks() {
    update_checker_set_done_callback(
        update_checker,
        [](bool is_success, const UpdaterCheckerInfo* info, void* self) {
            auto* updater = static_cast<Updater*>(self);
            updater->check_done(is_success, info, updater->running_check_generation);
        },
        this);
    check_state.set({UpdaterCheckResultNone, UpdaterCheckEventNone});
    check_timer_interval = daxo::Milliseconds{settings.check_startup_interval};
    check_timer.start(check_timer_interval);
    if (settings.autoupdate_enabled) {
        autoupdate_timer.start(daxo::Milliseconds{settings.autoupdate_attempt_delay});
    }
}

void Updater::on_check_timer() {
    UpdaterMessage* message = new UpdaterMessage{MessageTypeCheckForUpdate};
    submit(message, false);
}

UpdaterStatus Updater::do_check_for_update(UpdaterMessage&) {
    const auto mark_start = [](void* self) {
        auto* updater = static_cast<Updater*>(self);
        updater->running_check_generation = updater->check_generation;
        // Before the thread exists, so that a quick check cannot end before its start is marked.
        updater->check_state.update(
            [](UpdaterCheckState& state) { state.event = UpdaterCheckEventStart; });
    };
    const bool is_started =
        update_checker_run(update_checker, updater_settings_get_check_url_value(&settings),
                           settings.check_channel_id, mark_start);
    return is_started ? UpdaterStatusOk : UpdaterStatusVesk;
}

void Updater::check_done(bool is_success, const UpdaterCheckerInfo* info, uint32_t generation) {
    // A check of a URL or channel that has since changed tells nothing about the present ones, and
    // an automatic update could install what it found.
    const daxo::Lock lock{check_info_mutex};
    if (generation != check_generation) return;
    check_done_events.post(is_success);
    check_state.update([&](UpdaterCheckState& state) {
        if (!is_success) {
            state.result = UpdaterCheckResultFailure;
        } else if (strcmp(info->version, updater_get_active_version()) == 0) {
            state.result = UpdaterCheckResultNotAvailable;
        } else {
            daxo_string_set_str(check_version, info->version);
            daxo_string_set_str(check_url, info->url);
            daxo_string_set_str(check_id, info->id);
            daxo_string_set_str(check_sha256, info->sha256);
            daxo_string_set_str(check_changelog, info->changelog);
            state.result = UpdaterCheckResultAvailable;
        }
        state.event = UpdaterCheckEventStop;
    });
}

void Updater::on_check_done(bool is_success) {
    if (is_success) check_timer_interval = daxo::Milliseconds{settings.check_interval};
    check_timer.start(check_timer_interval);
}

void Updater::apply_settings(const UpdaterSettings& next) {
    const bool is_other_source =
        strncmp(next.check_url, settings.check_url, kUpdaterCheckUrlSize) != 0 ||
        strncmp(next.check_channel_id, settings.check_channel_id, kUpdaterChannelIdSize) != 0;
    if (is_other_source) {
        const daxo::Lock lock{check_info_mutex};
        ++check_generation;
        check_state.set({UpdaterCheckResultNone, UpdaterCheckEventNone});
    }
    settings = next;
    check_timer_interval = daxo::Milliseconds{settings.check_startup_interval};
    check_timer.start(check_timer_interval);
    if (settings.autoupdate_enabled) {
        autoupdate_timer.start(daxo::Milliseconds{settings.autoupdate_attempt_delay});
    } else {
        autoupdate_timer.stop();
    }
}

bool Updater::is_paused() const {
    return daxo_semaphore_get_space(autoupdate_semaphore) > 0;
}

void Updater::on_autoupdate_timer() {
    DAXO_LOG_D(kTag, "Autoupdate: starting check...");
    if (is_paused()) return DAXO_LOG_D(kTag, "Autoupdate: skipped, on pause");
    if (daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug)) {
        return DAXO_LOG_D(kTag, "Autoupdate: skipped, debug is enabled");
    }
    const DateTime now = time_get_local_time(daxo::Record<Time>{RECORD_TIME}).dt;
    const int minutes = now.hour * kMinutesPerHour + now.minute;
    if (!is_in_window(minutes, settings.autoupdate_interval_start,
                      settings.autoupdate_interval_end)) {
        return DAXO_LOG_D(kTag, "Autoupdate: skipped, outside time window (%02d:%02d)", now.hour,
                          now.minute);
    }
    const UpdaterCheckState check = check_state.get();
    if (check.result != UpdaterCheckResultAvailable) {
        return DAXO_LOG_D(kTag, "Autoupdate: skipped, no update available");
    }
    if (check.event != UpdaterCheckEventStop) {
        return DAXO_LOG_D(kTag, "Autoupdate: skipped, check for update is running");
    }
    const UpdaterStatus status = updater_session_start(this);
    if (status != UpdaterStatusOk) {
        return DAXO_LOG_W(kTag, "Autoupdate: failed to start (%s)",
                          updater_get_status_string(status));
    }
    start_install(check_url.c_str(), check_sha256.c_str(), true);
    DAXO_LOG_I(kTag, "Autoupdate: installation started");
}

void updater_pause_autoupdates(Updater* updater) {
    daxo_check(updater);
    daxo_check(updater->autoupdate_semaphore.acquire(0ms));
}

void updater_resume_autoupdates(Updater* updater) {
    daxo_check(updater);
    daxo_check(updater->autoupdate_semaphore.release());
}

bool updater_are_autoupdates_paused(Updater* updater) {
    daxo_check(updater);
    return updater->is_paused();
}
