/*
 * Reads and writes the Bluetooth settings as JSON, through a provider that is opened for a single
 * call and freed when that call's statement ends.
 */
#include "applications/services/ble/settings.h"

#include <array>

#include "lib/daxo/owned.h"
#include "lib/setting_provider/setting_provider.h"

namespace {

constexpr char kPath[] = "/data/settings.json";
constexpr int kVersion = 1;

constexpr std::array kFields = {setting::boolean("enabled", &BleSettingsV1::enabled, false)};
constexpr auto kSettings = setting::root(kFields);

auto open_provider() {
    return daxo::Owned<SettingProvider, setting_provider_free>{
        setting_provider_alloc(kPath, kVersion, nullptr, 0)};
}

}  // namespace

bool ble_settings_load(BleSettingsV1* settings) {
    return setting_provider_load(open_provider(), &kSettings, settings);
}

bool ble_settings_save(const BleSettingsV1* settings) {
    return setting_provider_save(open_provider(), &kSettings, settings);
}

bool ble_save_enabled_state(bool enabled) {
    BleSettingsV1 settings;
    // A failed load can be ignored, because the struct is filled either way and the field that
    // matters is set next.
    ble_settings_load(&settings);
    settings.enabled = enabled;
    return ble_settings_save(&settings);
}
