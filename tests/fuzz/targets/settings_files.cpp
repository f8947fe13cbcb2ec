// Each stored settings file, as its service reads it at start: the file holds whatever the input
// is (a card can hold anything after a fault or a hand edit), the reader takes what is valid, and
// what it wrote back reads again as the same settings.
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "applications/services/ble/settings.h"
#include "applications/services/mqtt/settings.h"
#include "applications/services/power/settings.h"
#include "applications/services/storage/storage.h"
#include "applications/services/sysctl/settings.h"
#include "applications/services/time/settings.h"
#include "applications/services/usb_network/settings.h"
#include "applications/services/vesk_timer/settings.h"
#include "applications/services/wifi/settings.h"
#include "lib/daxo/core/check.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"
#include "targets/k21/daxo_hal/daxo_hal_random.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "tests/fuzz/memory_storage.h"
#include "tests/fuzz/single_thread.h"

namespace {

constexpr const char* kPaths[] = {
    "/data/settings.json",
    "/data/state.json",
    "/data/settings_vesk.json",
    "/data/settings_custom.json",
    "/ext/apps_data/sysctl/settings.json",
};
int card;  // The storage record: only its address counts.

/// Reads into `out`, whose bytes are all zero before.
using Reader = void (*)(std::vector<uint8_t>& out);

template <typename Settings, auto load>
void read_into(std::vector<uint8_t>& out) {
    static_assert(std::is_trivially_copyable_v<Settings>);
    out.assign(sizeof(Settings), 0);
    auto* settings = new (out.data()) Settings;
    memset(static_cast<void*>(settings), 0, sizeof(Settings));
    if constexpr (requires { load(settings); }) {
        load(settings);
    } else {
        *settings = load();
    }
}

template <VeskTimerProfileId id>
void load_vesk(VeskTimerSettings* settings) {
    vesk_timer_settings_load(settings, id);
}

constexpr Reader kReaders[] = {
    read_into<BleSettingsV1, ble_settings_load>,
    read_into<MqttSettings, mqtt_settings_load>,
    read_into<MqttSavedState, mqtt_saved_state_load>,
    read_into<PowerSettings, power_settings_load>,
    read_into<SysctlSettings, sysctl_settings_load>,
    read_into<TimeSettings, time_settings_load>,
    read_into<UsbNetworkSettings, usb_network_settings_load>,
    read_into<VeskTimerSettings, load_vesk<VeskTimerProfileIdVesk>>,
    read_into<VeskTimerSettings, load_vesk<VeskTimerProfileIdCustom>>,
    read_into<VeskTimerSavedState, vesk_timer_saved_state_load>,
    read_into<WifiSettingsV1, wifi_settings_load>,
};

}  // namespace

// What the readers ask of the rest of the device: a card in memory, a device in its normal mode,
// a clock, and random words for what a reader makes up.

void* fuzz_record(const char* name) {
    return std::string_view{name} == RECORD_STORAGE ? &card : nullptr;
}

void storage_common_resolve_path_and_ensure_app_directory(Storage*, DaxoString*) {}

bool storage_simply_mkdir(Storage* storage, const char* path) {
    return storage_simply_mkpath(storage, path);
}

bool daxo_hal_nvm_is_flag_set(DaxoHalNvmFlag) {
    return false;
}

uint32_t daxo_hal_random_get() {
    return 0x5EED;
}

time_t daxo_hal_rtc_get_timestamp_ms() {
    return 1'767'225'600'000;
}

extern "C" void lwip_glue_crash(const char* message) {
    daxo_crash(message);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Reader read = kReaders[data[0] % std::size(kReaders)];
    const std::string_view file{reinterpret_cast<const char*>(data) + 1, size - 1};
    fuzz::memory_tree().reset();
    for (const char* path : kPaths) fuzz::memory_tree().put(path, file);

    std::vector<uint8_t> first, second;
    read(first);
    read(second);
    daxo_check(first == second);
    return 0;
}
