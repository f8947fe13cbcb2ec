// The shell's "date" and "timezone".
#include "applications/services/time/time.h"
#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

void print_local_time(const char* before) {
    const LocalTime now = time_get_local_time(daxo::Record<Time>{RECORD_TIME});
    char text[kDatetimeTimestampTextSize];
    datetime_format_timestamp(&now, text);
    printf("%s%s", before, text);
}

}  // namespace

void time_cli_date(PipeSide*, DaxoString* args, void*) {
    if (daxo_string_empty(args)) return print_local_time("");

    DateTimeMs time{};
    if (datetime_parse_timestamp(daxo_string_get_cstr(args), &time.dt) &&
        daxo_hal_rtc_set_datetime(&time)) {
        print_local_time("New datetime is: ");
    } else {
        printf("Invalid datetime format, use ISO 8601 timestamp");
    }
}

void time_cli_timezone(PipeSide*, DaxoString* args, void*) {
    const daxo::Record<Time> time{RECORD_TIME};
    TimeSettings settings;
    time_get_settings(time, &settings);

    if (daxo_string_empty(args)) {
        printf("%s", settings.timezone.name);
    } else if (!utz_get_zone_by_name(daxo_string_get_cstr(args), &settings.timezone)) {
        printf("Invalid timezone. Possible values:\r\n");
        for (const TimeZone& zone : utz_get_zones()) printf("%s\r\n", zone.name);
    } else if (time_set_settings(time, &settings)) {
        printf("Timezone set OK, new timezone: %s", settings.timezone.name);
    } else {
        printf("Error saving timezone");
    }
}
