/// Keeps the RTC, which holds UTC, in step with an SNTP server, and knows the local time zone.
///
/// Any thread may call, except from a subscriber of the settings.
#pragma once

#include "lib/datetime/datetime.h"
#include "lib/datetime/time_zone.h"

struct DaxoState;
struct Time;

inline constexpr char RECORD_TIME[] = "time";

enum TimeSettingTimeFormat : uint8_t {
    TimeSettingTimeFormat24h,
    TimeSettingTimeFormat12h,
};

struct TimeSettingsV1 {
    bool is_enabled;          ///< Off, the server is only asked when Wi-Fi connects.
    char server_address[64];  ///< "udp://host:123"
    TimeZone timezone;
    int boot_delay;                ///< Seconds until the first update: 60 to 600.
    int background_sync_interval;  ///< Seconds after a good update: 7200 to 172800.
    int retry_sync_interval;       ///< Seconds after a failed one: 300 to 3600.
    TimeSettingTimeFormat time_format;
};

using TimeSettings = TimeSettingsV1;

void time_get_settings(const Time* instance, TimeSettings* settings);

/// Saves and applies the settings and, if they enable it, starts an update. False, and nothing
/// changes, when they are invalid or cannot be saved.
bool time_set_settings(Time* instance, const TimeSettings* settings);

LocalTime time_get_local_time(Time* instance);

/// Milliseconds since 1970, straight from the RTC. Does not wait.
time_t time_get_timestamp_ms();

/// The observable `TimeSettings`. Does not wait.
DaxoState* time_get_settings_state(Time* instance);
