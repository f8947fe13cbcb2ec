#pragma once

#include <span>

#include "lib/datetime/datetime.h"

// The built-in time zone database: the zones of zones.txt, exact for the years 2000 to 2099 as far
// as the tzdata of the build knew them. All of it is constant; any thread may ask.

struct ZoneRules;

/// One zone. It refers to constants only, so it may be copied and kept.
struct TimeZone {
    const char* name;            ///< A city in at most 17 characters, such as "New York".
    utz_offset_t offset;         ///< The standard offset, without daylight saving.
    const char* abbr_formatter;  ///< Has one "%s", for the result of `utz_get_current_offset`.
    const ZoneRules* rules;
};

/// Every zone, in the byte-wise order of the names.
std::span<const TimeZone> utz_get_zones();

/// Finds a zone by its exact name. False, with `zone_out` untouched, when there is none.
bool utz_get_zone_by_name(const char* name, TimeZone* zone_out);

/// Gives the offset that is in force at the UTC moment `datetime`, and returns the text that
/// completes the zone's `abbr_formatter` then.
const char* utz_get_current_offset(const TimeZone* zone, const DateTime* datetime,
                                   utz_offset_t* offset);
