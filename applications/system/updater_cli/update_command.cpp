// The "update" command: installs an update bundle, or flashes the radio co-processor.
#include <array>
#include <cstdio>
#include <string_view>

#include "applications/services/power/power.h"
#include "applications/system/updater/updater.h"
#include "applications/system/updater_cli/sl_updater.h"
#include "applications/system/updater_cli/update_cli.h"
#include "lib/cli/command.h"
#include "lib/cli/interrupt_watcher.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace {

constexpr uint8_t kAttempts = 3;
constexpr uint8_t kStackInstallSeconds = 30;
constexpr uint8_t kApplicationInstallSeconds = 15;
constexpr std::array kSpinner = {'|', '/', '-', '\\'};

struct UpdateCliProgressCallbackContext {
    SlUpdaterProgressPhase progress_phase = SlUpdaterProgressPhaseNone;
    size_t spinner_item_idx = 0;
};

void print_usage() {
    const bool debug = daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug);
    printf("Usage:\r\n");
    printf("update <917|917_ta%s|install|install_tar|install_web> path\r\n",
           debug ? "|917_probe" : "");
}

void on_progress(SlUpdaterProgressPhase phase, uint8_t percentage, void* context) {
    auto* progress = static_cast<UpdateCliProgressCallbackContext*>(context);
    if (phase != progress->progress_phase) {
        progress->progress_phase = phase;
        printf("\r\n");
    }
    if (phase == SlUpdaterProgressPhaseUploading) {
        printf("\e[1A\e[0K\rUploading: %d%%...\r\n", percentage);
    } else if (phase == SlUpdaterProgressPhaseAwaitingInstall) {
        const char spinner = kSpinner[progress->spinner_item_idx++ % kSpinner.size()];
        printf("\e[1A\e[0K\rAwaiting installation... %c\r\n", spinner);
    }
    fflush(stdout);
}

SlUpdaterStatus run_attempt(SlUpdater* flasher, const char* path, bool is_stack_image,
                            uint8_t baud_throttle_ratio) {
    const uint8_t install_seconds =
        is_stack_image ? kStackInstallSeconds : kApplicationInstallSeconds;
    return sl_updater_run(flasher, path, is_stack_image, install_seconds, baud_throttle_ratio);
}

/// Whether the run went as far as the co-processor's boot loader, which ends the link to it.
bool has_reset_coprocessor(SlUpdaterStatus status) {
    return status == SlUpdaterStatusOk || status == SlUpdaterStatusFailure ||
           status == SlUpdaterStatusStopped;
}

// The link does not survive the co-processor's reset, and only a restart of both chips brings it
// back: then the co-processor runs what it has just been given and reports its version anew.
[[noreturn]] void restart_for_radio() {
    printf("Restarting to bring the radio back up...\r\n");
    fflush(stdout);
    power_reboot(daxo::Record<Power>{RECORD_POWER}, PowerRebootNormal);
    daxo_crash("The restart after flashing failed");
}

void on_interrupt(void* flasher) {
    sl_updater_request_stop(static_cast<SlUpdater*>(flasher));
}

/// What a series of attempts says besides its success.
struct SeriesTexts {
    const char* before_each;  ///< Or null.
    const char* retrying;     ///< With the attempts so far and their most.
    const char* failed;
    const char* interrupted;
};

constexpr SeriesTexts kFlashTexts{
    nullptr,
    "Update installation failed, retrying: %d/%d...\r\n",
    "Update installation failed.\r\n",
    "\r\nUpdate interrupted, nothing installed.\r\n",
};
constexpr SeriesTexts kProbeTexts{
    "Probing...\r\n",
    "Probing failed, retrying (%d/%d)\r\n",
    "Probe failed\r\n",
    "\r\nProbe interrupted.\r\n",
};

/// Up to three attempts, each at the next slower speed, until one succeeds or another cannot help;
/// `attempt(n)` runs one and tells of its success. Ctrl+C stops the series, and one that reached
/// the co-processor's boot loader ends in the restart.
template <typename Attempt>
void run_series(PipeSide* pipe, SlUpdater* flasher, const SeriesTexts& texts, Attempt attempt) {
    // Until the restart, so that the link's loss meanwhile is taken for what it is.
    sl_updater_flashing_begin();
    bool is_coprocessor_reset = false;
    {
        const CliInterruptWatcher watcher{pipe, {on_interrupt, flasher}};
        for (uint8_t n = 0; n < kAttempts; ++n) {
            if (texts.before_each) printf("%s", texts.before_each);
            fflush(stdout);
            const SlUpdaterStatus status = attempt(n);
            is_coprocessor_reset |= has_reset_coprocessor(status);
            if (status == SlUpdaterStatusOk || status == SlUpdaterStatusFileNotFound) break;
            if (status == SlUpdaterStatusPortBusy) {
                printf("The co-processor is being flashed from another session.\r\n");
                break;
            }
            if (status == SlUpdaterStatusStopped) {
                printf("%s", texts.interrupted);
                break;
            }
            if (n + 1 < kAttempts) {
                printf(texts.retrying, n + 1, kAttempts);
            } else {
                printf("%s", texts.failed);
            }
        }
    }
    if (is_coprocessor_reset) restart_for_radio();
    sl_updater_flashing_end();
}

void flash(PipeSide* pipe, const char* path, bool is_stack_image) {
    printf("Starting update...\r\n");
    const daxo::Owned<SlUpdater, sl_updater_free> flasher{sl_updater_alloc()};
    UpdateCliProgressCallbackContext progress;
    sl_updater_set_progress_callback(flasher, on_progress, &progress);
    run_series(pipe, flasher, kFlashTexts, [&](uint8_t attempt) {
        const SlUpdaterStatus status = run_attempt(flasher, path, is_stack_image, attempt);
        if (status == SlUpdaterStatusOk) printf("Update installed successfully.\r\n");
        if (status == SlUpdaterStatusFileNotFound) printf("Firmware file not found: %s.\r\n", path);
        return status;
    });
}

void probe(PipeSide* pipe) {
    const daxo::Owned<SlUpdater, sl_updater_free> flasher{sl_updater_alloc()};
    const daxo::String version;
    run_series(pipe, flasher, kProbeTexts, [&](uint8_t attempt) {
        const SlUpdaterStatus status = sl_update_probe(flasher, attempt, version);
        // The version line has no end of its own.
        if (status == SlUpdaterStatusOk) printf("Success\r\n%s\r\n", version.c_str());
        return status;
    });
}

enum class BundleSource { Manifest, Tar, Web };

void on_install_interrupt(void* updater) {
    updater_abort_download(static_cast<Updater*>(updater));
}

// Takes a session, brings the bundle to a prepared installation and applies it, which reboots.
// Ctrl+C stops it at any time before the hand-over.
void install(PipeSide* pipe, const char* path, BundleSource source) {
    printf("Installing update bundle from: %s\r\n", path);
    const daxo::Record<Updater> updater{RECORD_UPDATER};
    const UpdaterStatus allowed = updater_session_start(updater);
    if (allowed != UpdaterStatusOk) {
        printf("Update not allowed: %s\r\n", updater_get_status_string(allowed));
        return;
    }
    const daxo::String manifest{path};
    bool is_prepared = true;
    {
        const CliInterruptWatcher watcher{pipe, {on_install_interrupt, updater.get()}};
        // Whether to go on after a step: it succeeded and no Ctrl+C came meanwhile.
        const auto succeeded = [&](UpdaterStatus status, const char* failure) {
            if (status != UpdaterStatusOk) printf(failure, updater_get_status_string(status));
            return status == UpdaterStatusOk && !watcher.is_interrupted();
        };
        if (source == BundleSource::Web) {
            is_prepared = succeeded(updater_download(updater, path, nullptr, true),
                                    "Download failed: %s\r\n");
        }
        if (is_prepared && source != BundleSource::Manifest) {
            const char* tar = source == BundleSource::Web ? kUpdaterBundlePath : path;
            is_prepared = succeeded(updater_unpack(updater, tar, nullptr, manifest, true),
                                    "Update unpack TAR failed: %s\r\n");
        }
        if (is_prepared) {
            is_prepared = succeeded(updater_installation_prepare(updater, manifest.c_str(), true),
                                    "Update preparation failed: %s\r\n");
        }
        if (watcher.is_interrupted()) {
            printf("Update interrupted, nothing installed.\r\n");
            is_prepared = false;
        }
    }
    if (is_prepared) {
        printf("Update preparation successful, rebooting...\r\n");
        fflush(stdout);
        updater_installation_apply(updater, true);
    }
    updater_session_stop(updater);
}

}  // namespace

SlUpdaterStatus updater_cli_execute(const char* path, bool is_stack_image,
                                    uint8_t baud_throttle_ratio) {
    const daxo::Owned<SlUpdater, sl_updater_free> flasher{sl_updater_alloc()};
    UpdateCliProgressCallbackContext progress;
    sl_updater_set_progress_callback(flasher, on_progress, &progress);
    return run_attempt(flasher, path, is_stack_image, baud_throttle_ratio);
}

void update_cli_command(PipeSide* pipe, DaxoString* args, void*) {
    const daxo::String word;
    if (!args_read_string_and_trim(args, word)) return print_usage();
    const std::string_view command = word.view();
    if (command == "917_probe" && daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug)) return probe(pipe);

    const daxo::String path;
    if (!args_read_string_and_trim(args, path)) return print_usage();
    if (command == "917" || command == "917_ta")
        return flash(pipe, path.c_str(), command == "917_ta");
    if (command == "install") return install(pipe, path.c_str(), BundleSource::Manifest);
    if (command == "install_tar") return install(pipe, path.c_str(), BundleSource::Tar);
    if (command == "install_web") return install(pipe, path.c_str(), BundleSource::Web);
    print_usage();
}
