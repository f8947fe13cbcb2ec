#pragma once

#include <cstdint>
#include <span>

#include "lib/datetime/time_zone.h"

// The layout of the table that tools/zone_table.py generates. Private to this folder.

/// What the wall clocks of a zone show.
struct ZoneClock {
    int16_t offset_minutes;
    char abbreviation[6];
};

/// Every clock that a zone's history shows, once each: a history holds a byte for a clock, not its
/// eight.
extern const ZoneClock kZoneClocks[];

/// A change that comes every year, such as "the last Sunday of March at 01:00 UTC".
struct ZoneYearlyChange {
    uint8_t month;        ///< 0 in a zone without daylight saving.
    uint8_t week;         ///< 1 to 4, or 5 for the last.
    uint8_t weekday;      ///< 0 is Sunday.
    int16_t utc_minutes;  ///< From the start of that day; may reach into a neighbouring one.
};

struct ZoneRules {
    ZoneClock standard;
    ZoneClock daylight;
    ZoneYearlyChange daylight_start;
    ZoneYearlyChange daylight_end;

    /// When the changes that came before the rule above happened, oldest first. The rule holds from
    /// the last one on.
    std::span<const uint32_t> history;
    /// For each of those changes, the place in kZoneClocks of the clock that it brought.
    const uint8_t* history_clocks;
};
