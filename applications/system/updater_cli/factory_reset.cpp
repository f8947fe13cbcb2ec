// The factory reset, and the "factory_reset" command.
#include "applications/system/updater_cli/factory_reset.h"

#include <cstdio>
#include <string_view>

#include "applications/services/ble/ble.h"
#include "applications/services/matter/matter.h"
#include "applications/services/storage/storage.h"
#include "applications/system/updater/updater.h"
#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace {

constexpr char kTag[] = "FactoryReset";
constexpr char kRecoveryManifest[] = "/bkp/recovery/update.json";

// How long the radio may take to come up for the forget, and how often it is asked.
constexpr uint32_t kRadioStartMs = 5000;
constexpr uint32_t kRadioPollMs = 50;

struct FactoryResetArgs {
    bool shipping_mode = false;
    bool help = false;
};

bool is_on(BleServiceStatus status) {
    return status == BleServiceStatusAdvertising || status == BleServiceStatusConnectable ||
           status == BleServiceStatusConnected;
}

/// Waits until the radio reports itself on; false when it does not in time.
bool wait_for_radio(Ble* ble, BleState* state) {
    for (uint32_t waited = 0; waited < kRadioStartMs; waited += kRadioPollMs) {
        if (ble_get_state(ble, state) && is_on(state->status)) return true;
        daxo_delay_ms(kRadioPollMs);
    }
    return false;
}

/// A bond can only be removed with the radio on, so a radio that is off is switched on for it and
/// off again. True when no phone is bonded any more.
bool forget_phone(Ble* ble) {
    BleState state{};
    if (!ble_get_state(ble, &state)) return false;
    const bool was_off = state.status == BleServiceStatusReady;
    if (was_off) {
        DAXO_LOG_I(kTag, "Radio off, switching it on for the forget");
        if (!ble_start(ble) || !wait_for_radio(ble, &state)) {
            ble_stop(ble);
            return false;
        }
    }
    const bool forgotten = state.status == BleServiceStatusAdvertising || ble_forget(ble);
    if (was_off) ble_stop(ble);
    return forgotten;
}

void reset_ble() {
    printf("Resetting BLE pairing...\r\n");
    if (!daxo_record_exists(RECORD_BLE)) {
        printf("BLE not ready, skipping\r\n");
        return;
    }
    const daxo::Record<Ble> ble{RECORD_BLE};
    printf(forget_phone(ble) ? "BLE pairing reset done\r\n" : "BLE pairing reset failed\r\n");
}

void reset_matter() {
    printf("Resetting Matter pairing...\r\n");
    if (!daxo_record_exists(RECORD_MATTER)) {
        printf("Matter not ready, skipping\r\n");
        return;
    }
    const daxo::Record<Matter> matter{RECORD_MATTER};
    matter_factory_reset(matter, MatterRebootManually);
    printf("Matter pairing reset done\r\n");
}

void format_data_volume() {
    printf("Formatting EMMC...\r\n");
    fflush(stdout);
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const FS_Error error = storage_sd_format(storage, "/ext");
    if (error != FSE_OK) {
        printf("EMMC formatting error: %s", storage_error_get_desc(error));
    } else {
        printf("EMMC was successfully formatted\r\n");
    }
}

void print_help() {
    printf("Usage: factory_reset [options]\r\n"
           "Options:\r\n"
           "  -s, --shipping-mode    Enter shipping mode after performing reset\r\n"
           "  -h, --help             Show this help message\r\n");
}

bool parse(DaxoString* args, FactoryResetArgs* parsed) {
    const daxo::String word;
    while (args_read_string_and_trim(args, word)) {
        const std::string_view text = word.view();
        if (text == "-s" || text == "--shipping-mode") {
            parsed->shipping_mode = true;
        } else if (text == "-h" || text == "--help") {
            parsed->help = true;
        } else {
            printf("Unknown argument: %s\r\n", word.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

void factory_reset_perform(Updater* updater, bool shipping_mode) {
    daxo_check(updater);
    printf("Performing factory reset...\r\n");
    reset_ble();
    reset_matter();
    format_data_volume();

    daxo_hal_nvm_reset();
    if (shipping_mode) daxo_hal_nvm_set_flag(DaxoHalNvmFlagRebootIntoShippingMode);

    printf("Resetting firmware to factory default...\r\n");
    fflush(stdout);
    const UpdaterStatus status = updater_installation_prepare(updater, kRecoveryManifest, true);
    if (status != UpdaterStatusOk) {
        printf("Factory reset prepare install failed: %s\r\n", updater_get_status_string(status));
        return;
    }
    printf("Preparation for the installation is complete, device will reboot...\r\n");
    fflush(stdout);
    updater_installation_apply(updater, false);
}

void cli_command_factory_reset(PipeSide* pipe, DaxoString* args, void*) {
    FactoryResetArgs parsed;
    if (!parse(args, &parsed) || parsed.help) return print_help();

    const daxo::Record<Updater> updater{RECORD_UPDATER};
    const UpdaterStatus allowed = updater_session_start(updater);
    if (allowed != UpdaterStatusOk) {
        printf("Factory reset is not allowed: %s\r\n", updater_get_status_string(allowed));
        return;
    }
    printf("Warning! This will wipe all the data from the device! Are you sure? y/n\r\n");
    fflush(stdout);
    if (const auto sure = cli_read_yes_or_no(pipe)) {
        if (*sure) {
            factory_reset_perform(updater, parsed.shipping_mode);
        } else {
            printf("\r\nCancelled");
        }
    }
    updater_session_stop(updater);
}
