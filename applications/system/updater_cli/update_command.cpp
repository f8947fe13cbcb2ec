// The "update" command: installs an update bundle, or flashes the radio co-processor.
#include <array>
#include <cstdio>
#include <string_view>

#include "applications/system/updater/updater.h"
#include "applications/system/updater_cli/sl_updater.h"
#include "applications/system/updater_cli/update_cli.h"
#include "lib/cli/command.h"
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

void flash(const char* path, bool is_stack_image) {
    printf("Starting update...\r\n");
    fflush(stdout);
    sl_updater_flashing_begin();
    for (uint8_t attempt = 0; attempt < kAttempts; ++attempt) {
        const SlUpdaterStatus status = updater_cli_execute(path, is_stack_image, attempt);
        if (status == SlUpdaterStatusOk) {
            printf("Update installed successfully.\r\n");
            break;
        }
        if (status == SlUpdaterStatusFileNotFound) {
            printf("Firmware file not found: %s.\r\n", path);
            break;
        }
        if (attempt + 1 < kAttempts) {
            printf("Update installation failed, retrying: %d/%d...\r\n", attempt + 1, kAttempts);
        } else {
            printf("Update installation failed.\r\n");
        }
        fflush(stdout);
    }
    sl_updater_flashing_end();
}

void probe() {
    const daxo::Owned<SlUpdater, sl_updater_free> updater{sl_updater_alloc()};
    const daxo::String version;
    sl_updater_flashing_begin();
    for (uint8_t attempt = 0; attempt < kAttempts; ++attempt) {
        printf("Probing...\r\n");
        fflush(stdout);
        if (sl_update_probe(updater, attempt, version) == SlUpdaterStatusOk) {
            printf("Success\r\n%s", version.c_str());
            break;
        }
        if (attempt + 1 < kAttempts) {
            printf("Probing failed, retrying (%d/%d)\r\n", attempt + 1, kAttempts);
        } else {
            printf("Probe failed\r\n");
        }
    }
    sl_updater_flashing_end();
}

enum class BundleSource { Manifest, Tar, Web };

// Takes a session, brings the bundle to a prepared installation and applies it, which reboots.
void install(const char* path, BundleSource source) {
    printf("Installing update bundle from: %s\r\n", path);
    const daxo::Record<Updater> updater{RECORD_UPDATER};
    const UpdaterStatus allowed = updater_session_start(updater);
    if (allowed != UpdaterStatusOk) {
        printf("Update not allowed: %s\r\n", updater_get_status_string(allowed));
        return;
    }
    const daxo::String manifest{path};
    UpdaterStatus status = UpdaterStatusOk;
    if (source == BundleSource::Web) {
        status = updater_download(updater, path, nullptr, true);
        if (status != UpdaterStatusOk) {
            printf("Download failed: %s\r\n", updater_get_status_string(status));
        }
    }
    if (status == UpdaterStatusOk && source != BundleSource::Manifest) {
        const char* tar = source == BundleSource::Web ? kUpdaterBundlePath : path;
        status = updater_unpack(updater, tar, nullptr, manifest, true);
        if (status != UpdaterStatusOk) {
            printf("Update unpack TAR failed: %s\r\n", updater_get_status_string(status));
        }
    }
    if (status == UpdaterStatusOk) {
        status = updater_installation_prepare(updater, manifest.c_str(), true);
        if (status != UpdaterStatusOk) {
            printf("Update preparation failed: %s\r\n", updater_get_status_string(status));
        }
    }
    if (status == UpdaterStatusOk) {
        printf("Update preparation successful, rebooting...\r\n");
        fflush(stdout);
        updater_installation_apply(updater, true);
    }
    updater_session_stop(updater);
}

}  // namespace

SlUpdaterStatus updater_cli_execute(const char* path, bool is_stack_image,
                                    uint8_t baud_throttle_ratio) {
    const daxo::Owned<SlUpdater, sl_updater_free> updater{sl_updater_alloc()};
    UpdateCliProgressCallbackContext progress;
    sl_updater_set_progress_callback(updater, on_progress, &progress);
    const uint8_t install_seconds =
        is_stack_image ? kStackInstallSeconds : kApplicationInstallSeconds;
    return sl_updater_run(updater, path, is_stack_image, install_seconds, baud_throttle_ratio);
}

void update_cli_command(PipeSide*, DaxoString* args, void*) {
    const daxo::String word;
    if (!args_read_string_and_trim(args, word)) return print_usage();
    const std::string_view command = word.view();
    if (command == "917_probe" && daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug)) return probe();

    const daxo::String path;
    if (!args_read_string_and_trim(args, path)) return print_usage();
    if (command == "917" || command == "917_ta") return flash(path.c_str(), command == "917_ta");
    if (command == "install") return install(path.c_str(), BundleSource::Manifest);
    if (command == "install_tar") return install(path.c_str(), BundleSource::Tar);
    if (command == "install_web") return install(path.c_str(), BundleSource::Web);
    print_usage();
}
