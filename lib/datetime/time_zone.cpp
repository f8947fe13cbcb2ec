/*
 * Looks up zones by name and works out which clock a zone shows at a UTC moment. Moments before
 * the last entry of the zone's history are answered from that list; later ones follow the yearly
 * daylight saving rule, or the standard clock where there is none.
 */
#include "lib/datetime/time_zone.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "lib/datetime/zone_rules.h"
#include "lib/daxo/core/check.h"

namespace {

namespace chrono = std::chrono;

constexpr uint8_t kLastWeek = 5;

// For the last Sunday of March 2026 and 60 minutes this is 29 March, 01:00 UTC. The last week
// needs its own case because not every month has a fifth such weekday.
time_t moment_in(uint16_t year, const ZoneYearlyChange& change) {
    const chrono::year_month month = chrono::year{year} / change.month;
    const chrono::weekday weekday{change.weekday};
    const chrono::sys_days day = change.week == kLastWeek
                                     ? chrono::sys_days{month / weekday[chrono::last]}
                                     : chrono::sys_days{month / weekday[change.week]};
    return chrono::seconds{day.time_since_epoch() + chrono::minutes{change.utc_minutes}}.count();
}

const ZoneClock& clock_at(const ZoneRules& rules, const DateTime& utc) {
    const time_t now = datetime_datetime_to_timestamp(&utc);

    // Finds the first change after `now`; the one before it is in force. With changes at 100, 200
    // and 300, both 200 and 250 give the second, 50 falls back to the first, and 300 goes on to
    // the rule.
    const auto next = std::ranges::upper_bound(rules.history, now);
    if (next != rules.history.end()) {
        const ptrdiff_t change =
            next == rules.history.begin() ? 0 : next - rules.history.begin() - 1;
        return kZoneClocks[rules.history_clocks[change]];
    }
    // Has to come before moment_in, which cannot make a date from month 0.
    if (rules.daylight_start.month == 0) return rules.standard;

    const time_t start = moment_in(utc.year, rules.daylight_start);
    const time_t end = moment_in(utc.year, rules.daylight_end);
    // South of the equator the summer spans the new year.
    const bool is_daylight = start < end ? now >= start && now < end : now >= start || now < end;
    return is_daylight ? rules.daylight : rules.standard;
}

}  // namespace

bool utz_get_zone_by_name(const char* name, TimeZone* zone_out) {
    daxo_check(name && zone_out);
    const auto zones = utz_get_zones();
    // The string_view makes this compare the text and not the pointers.
    const auto zone = std::ranges::find(zones, std::string_view{name}, &TimeZone::name);
    if (zone == zones.end()) return false;
    *zone_out = *zone;
    return true;
}

const char* utz_get_current_offset(const TimeZone* zone, const DateTime* datetime,
                                   utz_offset_t* offset) {
    daxo_check(zone && zone->rules && datetime && offset);
    // Kept as a reference because the returned text lies inside the clock: a local copy would be
    // gone on return.
    const ZoneClock& clock = clock_at(*zone->rules, *datetime);
    *offset = utz_offset_from_minutes(clock.offset_minutes);
    return clock.abbreviation;
}
