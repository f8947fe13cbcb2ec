#include "applications/services/time/settings.h"

#include <array>

#include "lib/config/product.h"
#include "lib/daxo/daxo.h"
#include "lib/setting_provider/setting_provider.h"

namespace {

constexpr char kPath[] = "/data/settings.json";
constexpr int kVersion = 1;

struct ZoneName {
    static bool serialize(const TimeZone& zone, DaxoString* text) {
        if (!zone.name) return false;
        daxo_string_set_str(text, zone.name);
        return true;
    }

    static bool deserialize(const char* text, TimeZone& zone) {
        return utz_get_zone_by_name(text, &zone);
    }

    static void make_default(TimeZone& zone) { daxo_check(deserialize("New York", zone)); }
};

constexpr const char* kFormatNames[] = {"24h", "12h"};

constexpr std::array kFields = {
    setting::boolean("is_enabled", &TimeSettings::is_enabled, true),
    setting::text("server_address", &TimeSettings::server_address, product::kTimeServer),
    setting::custom<ZoneName>("timezone", &TimeSettings::timezone),
    setting::integer("boot_delay", &TimeSettings::boot_delay, 300, setting::in_range<60, 600>),
    setting::integer("background_sync_interval", &TimeSettings::background_sync_interval, 10800,
                     setting::in_range<7200, 172800>),
    setting::integer("retry_sync_interval", &TimeSettings::retry_sync_interval, 600,
                     setting::in_range<300, 3600>),
    setting::enumeration("time_format", &TimeSettings::time_format, kFormatNames,
                         TimeSettingTimeFormat24h),
};
constexpr auto kSettings = setting::root(kFields);

auto open_file() {
    return daxo::Owned<SettingProvider, setting_provider_free>{
        setting_provider_alloc(kPath, kVersion, nullptr, 0)};
}

}  // namespace

TimeSettings time_settings_load() {
    TimeSettings settings{};
    setting_provider_load(open_file(), &kSettings, &settings);
    return settings;
}

bool time_settings_save(const TimeSettings& settings) {
    return setting_provider_save(open_file(), &kSettings, &settings);
}
