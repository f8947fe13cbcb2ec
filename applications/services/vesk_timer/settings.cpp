/*
 * Maps the profile settings and the saved run to JSON files through tables that tie each key to a
 * struct member. Each load or save makes a provider for one path and gives it up when the call is
 * done. Loaded settings are tested for whether a run could start from them, and defaults replace
 * those that fail; the saved state has no such test. Codecs handle the values that need their own
 * conversion: the timer configuration, the snapshot and the timestamp.
 */
#include "applications/services/vesk_timer/settings.h"

#include <array>

#include "lib/daxo/daxo.h"
#include "lib/setting_provider/setting_provider.h"
#include "lib/toolbox/strint.h"

namespace {

constexpr int kVersion = 1;
constexpr char kStatePath[] = "/data/state.json";
// Indexed by VeskTimerProfileId, as are the defaults below, so both must list the profiles in the
// enum's order.
constexpr const char* vesk_timer_settings_file_paths[VeskTimerProfileIdMax] = {
    "/data/settings_vesk.json", "/data/settings_custom.json"};

// Both are dated 0, so ProfileStore takes any offered profile with a positive timestamp in their
// place. Times are in milliseconds: 20 * 60'000 is 1,200,000, or 20 minutes.
constexpr VeskTimerSettings vesk_timer_settings_v1_defaults[VeskTimerProfileIdMax] = {
    {
        .profile =
            {
                .app_config = {.theme_name = "vesk",
                               .is_smart_home_enabled = true,
                               .is_show_work_only_enabled = false},
                .timer_config = {.mode = VeskTimerModeInterval,
                                 .interval = {.work_time_ms = 20 * 60'000,
                                              .rest_time_ms = 5 * 60'000,
                                              .cycles_count = 3,
                                              .is_autostart_enabled = false}},
                .metadata = {-1, "VESK", "00000000-0000-0000-0000-000000000000"},
                .timestamp_ms = 0,
            },
        .is_demo_mode_enabled = false,
    },
    {
        .profile =
            {
                .app_config = {.theme_name = "keep_out",
                               .is_smart_home_enabled = true,
                               .is_show_work_only_enabled = true},
                .timer_config = {.mode = VeskTimerModeInfinite, .interval = {}},
                .metadata = {-1, "ZEN", "00000000-0000-0000-0000-000000000001"},
                .timestamp_ms = 0,
            },
        .is_demo_mode_enabled = false,
    },
};

// VeskTimerModeMax is no real mode, and is_usable refuses it. Settings that end up with this
// fallback are therefore replaced by the defaults rather than run with a made-up configuration.
constexpr VeskTimerConfig kNoConfig{.mode = VeskTimerModeMax, .interval = {}};
constexpr int64_t kNoTimestamp = 0;
// It has the same timestamp as the snapshot that SnapshotStore starts with. When the store offers
// itself this one after loading, the offer is not newer, so it is ignored and no run is restored.
constexpr VeskTimerSnapshot kNoSnapshot{};

struct ConfigCodec {
    static bool serialize(const VeskTimerConfig& config, cJSON* object) {
        vesk_timer_common_serialize_config(object, &config);
        return true;
    }

    static bool deserialize(const cJSON* item, VeskTimerConfig& config) {
        return vesk_timer_common_deserialize_config(item, &config);
    }
};

// Decimal text keeps all 64 bits. As a JSON number the value would pass through cJSON's double,
// which is exact only up to 2^53.
struct TimestampCodec {
    static bool serialize(const int64_t& timestamp_ms, DaxoString* text) {
        daxo_string_printf(text, "%lld", static_cast<long long>(timestamp_ms));
        return true;
    }

    static bool deserialize(const char* text, int64_t& timestamp_ms) {
        return strint_to_int64(text, nullptr, &timestamp_ms, 10) == StrintParseNoError;
    }
};

struct SnapshotCodec {
    static bool serialize(const VeskTimerSnapshot& snapshot, cJSON* object) {
        return vesk_timer_snapshot_serialize_raw(&snapshot, object);
    }

    static bool deserialize(const cJSON* item, VeskTimerSnapshot& snapshot) {
        return vesk_timer_snapshot_deserialize_raw(&snapshot, item);
    }
};

// The strings are the file's format. A struct member can be renamed freely, but a renamed key no
// longer finds what saved files hold under the old one.
constexpr std::array kAppConfigFields = {
    setting::text("theme_name", &VeskAppConfig::theme_name, ""),
    setting::boolean("is_smart_home_enabled", &VeskAppConfig::is_smart_home_enabled, true),
    setting::boolean("is_show_work_only_enabled", &VeskAppConfig::is_show_work_only_enabled, false),
};
constexpr std::array kMetadataFields = {
    setting::integer("sort_order", &VeskTimerMetadata::sort_order, 0),
    setting::text("title", &VeskTimerMetadata::title, ""),
    setting::text("id", &VeskTimerMetadata::card_id, ""),
};
// The tables are built from the inside out: a group refers to the table of its own members, so
// that table has to be declared first.
constexpr std::array kProfileFields = {
    setting::group("app_config", &VeskTimerProfile::app_config, kAppConfigFields),
    setting::raw<ConfigCodec>("timer_config", &VeskTimerProfile::timer_config, kNoConfig),
    setting::group("metadata", &VeskTimerProfile::metadata, kMetadataFields),
    setting::custom<TimestampCodec>("timestamp_ms", &VeskTimerProfile::timestamp_ms, kNoTimestamp),
};
constexpr std::array kSettingsFields = {
    setting::group("profile", &VeskTimerSettings::profile, kProfileFields),
    setting::boolean("is_demo_mode_enabled", &VeskTimerSettings::is_demo_mode_enabled, false),
};
constexpr auto kSettings = setting::root(kSettingsFields);

constexpr std::array kStateFields = {
    setting::raw<SnapshotCodec>("snapshot", &VeskTimerSavedState::snapshot, kNoSnapshot),
};
constexpr auto kState = setting::root(kStateFields);

// The result owns the provider, so a temporary passed straight to a load or save is freed at the
// end of that statement.
auto make_provider(const char* path) {
    return daxo::Owned<SettingProvider, setting_provider_free>{
        setting_provider_alloc(path, kVersion, nullptr, 0)};
}

/// An empty theme name is no fault: a peer may send a profile without one.
bool is_usable(const VeskTimerProfile& profile) {
    const VeskTimerConfig& config = profile.timer_config;
    // The number of cycles matters in interval mode alone: the second default has 0 cycles too,
    // but its mode is infinite, so it passes this test.
    if (config.mode == VeskTimerModeInterval && config.interval.cycles_count == 0) return false;
    return config.mode != VeskTimerModeMax && profile.metadata.card_id[0] != '\0';
}

}  // namespace

void vesk_timer_settings_load(VeskTimerSettings* settings, VeskTimerProfileId id) {
    // The id indexes the path table, so VeskTimerProfileIdMax itself is already out of range.
    daxo_check(settings && id < VeskTimerProfileIdMax);
    setting_provider_load(make_provider(vesk_timer_settings_file_paths[id]), &kSettings, settings);
    // The file is judged by what ended up in the settings, so an absent file and one with an
    // unusable configuration take the same way to the defaults.
    if (is_usable(settings->profile)) return;

    *settings = vesk_timer_settings_v1_defaults[id];
    // Saved at once, so that the next load can find the defaults even if nobody changes the
    // profile before then.
    vesk_timer_settings_save(settings, id);
}

void vesk_timer_settings_save(const VeskTimerSettings* settings, VeskTimerProfileId id) {
    daxo_check(settings && id < VeskTimerProfileIdMax);
    setting_provider_save(make_provider(vesk_timer_settings_file_paths[id]), &kSettings, settings);
}

void vesk_timer_saved_state_load(VeskTimerSavedState* state) {
    daxo_check(state);
    setting_provider_load(make_provider(kStatePath), &kState, state);
}

void vesk_timer_saved_state_save(const VeskTimerSavedState* state) {
    daxo_check(state);
    setting_provider_save(make_provider(kStatePath), &kState, state);
}
