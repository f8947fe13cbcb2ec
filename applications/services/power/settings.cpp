/*
 * Keeps the charge limit in a JSON file, with one table that describes the fields for both loading
 * and saving.
 */
#include "applications/services/power/settings.h"

#include <array>

#include "lib/daxo/owned.h"
#include "lib/setting_provider/setting_provider.h"

namespace {

constexpr char kPath[] = "/data/settings.json";
constexpr int kVersion = 1;

// The limit may be from 30 to 100 percent, and 100, which stands for no limit, is the default.
constexpr std::array kFields = {
    setting::integer("charge_limit", &PowerSettings::charge_limit, kPowerNoChargeLimit,
                     setting::in_range<30, kPowerNoChargeLimit>),
};
constexpr auto kSettings = setting::root(kFields);

// Each load or save opens its own provider, which is freed when the call is over.
auto open_provider() {
    return daxo::Owned<SettingProvider, setting_provider_free>{
        setting_provider_alloc(kPath, kVersion, nullptr, 0)};
}

}  // namespace

void power_settings_load(PowerSettings* settings) {
    setting_provider_load(open_provider(), &kSettings, settings);
}

void power_settings_save(const PowerSettings* settings) {
    setting_provider_save(open_provider(), &kSettings, settings);
}
