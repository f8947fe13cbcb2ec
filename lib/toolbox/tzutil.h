#pragma once

#include <cstddef>

#include "lib/datetime/time_zone.h"

/// A time zone as it stands at one moment. The texts are constants.
struct TzutilTzInfo {
    const char* name;
    const char* abbr_formatter;  ///< Has one "%s", for `abbr_param`.
    const char* abbr_param;
    utz_offset_t offset;
};

struct TzutilTzInfoList {
    TzutilTzInfo* entries;
    size_t count;
};

/// Describes the zone `name` at the UTC moment `dt`. False when the database has no such zone.
bool tzutil_get_info_by_name(const char* name, const DateTime* dt, TzutilTzInfo* out);

/// Describes every zone at the UTC moment `dt`, from west to east and by name within one offset.
/// The caller frees the list with `tzutil_info_list_free`.
TzutilTzInfoList tzutil_compile_zone_list(const DateTime* dt);

void tzutil_info_list_free(const TzutilTzInfoList* list);

/// Writes the abbreviation, such as "CEST" or "+0545", cut to fit `buf_size`.
void tzutil_get_abbr(const TzutilTzInfo* info, char* buf, size_t buf_size);
