/// How long the device has run, as the status report shows it.
#pragma once

#include <cstdint>

struct DaxoString;

/// Sets `out` to the days, hours, minutes and seconds in `uptime_ms`, as "01d 02h 00m 05s".
void http_api_format_uptime(uint64_t uptime_ms, DaxoString* out);
