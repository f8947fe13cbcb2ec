#include "applications/system/updater/settings.h"

#include <array>
#include <cstring>

#include "lib/config/product.h"
#include "lib/daxo/daxo.h"
#include "lib/setting_provider/setting_provider.h"

namespace {

constexpr char kSettingsPath[] = "/data/settings.json";
constexpr int kSettingsVersion = 2;

constexpr int kMinute = 60'000;
constexpr int kHour = 60 * kMinute;
constexpr int kLastMinuteOfDay = 24 * 60 - 1;

using S = UpdaterSettings;
constexpr std::array updater_v2_settings = {
    setting::text("check_url", &S::check_url, kUpdaterDefaultCheckUrl),
    setting::text("check_channel_id", &S::check_channel_id, "release"),
    setting::integer("check_startup_interval", &S::check_startup_interval, 10 * kMinute,
                     setting::in_range<kMinute, 20 * kMinute>),
    setting::integer("check_interval", &S::check_interval, 5 * kHour,
                     setting::in_range<kHour, 20 * kHour>),
    setting::boolean("autoupdate_enabled", &S::autoupdate_enabled, true),
    setting::integer("autoupdate_interval_start", &S::autoupdate_interval_start, 2 * 60,
                     setting::in_range<0, kLastMinuteOfDay>),
    setting::integer("autoupdate_interval_end", &S::autoupdate_interval_end, 5 * 60,
                     setting::in_range<0, kLastMinuteOfDay>),
    setting::integer("autoupdate_attempt_delay", &S::autoupdate_attempt_delay, 5 * kMinute,
                     setting::in_range<kMinute, kHour>),
};
constexpr auto updater_v2_settings_root = setting::root(updater_v2_settings);

auto open_provider() {
    return daxo::Owned<SettingProvider, setting_provider_free>{
        setting_provider_alloc(kSettingsPath, kSettingsVersion, nullptr, 0)};
}

}  // namespace

bool updater_settings_load(UpdaterSettings* settings) {
    daxo_check(settings);
    return setting_provider_load(open_provider(), &updater_v2_settings_root, settings);
}

bool updater_settings_save(const UpdaterSettings* settings) {
    daxo_check(settings);
    return setting_provider_save(open_provider(), &updater_v2_settings_root, settings);
}

const char* updater_settings_get_check_url_value(const UpdaterSettings* settings) {
    daxo_check(settings);
    const bool is_default = strcmp(settings->check_url, kUpdaterDefaultCheckUrl) == 0;
    return is_default ? product::kUpdateDirectory : settings->check_url;
}
