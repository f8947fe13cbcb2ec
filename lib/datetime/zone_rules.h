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

/// A change that happened once.
struct ZoneChange {
    uint32_t timestamp;
    ZoneClock clock;
};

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

    /// What came before the rule above, oldest first. The rule holds from the last entry on.
    std::span<const ZoneChange> history;
};
