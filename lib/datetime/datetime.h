#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

/// A Gregorian date and a time of day, from 1970 on.
struct DateTime {
    uint16_t year;
    uint8_t month;       ///< 1 to 12.
    uint8_t dayofmonth;  ///< 1 to 31.
    uint8_t dayofweek;   ///< 1 (Monday) to 7. Filled in by the conversions, never read by them.
    uint8_t hour;
    uint8_t minute;
    uint8_t second;

    bool operator==(const DateTime&) const = default;
};

struct DateTimeMs {
    DateTime dt;
    uint16_t millis;  ///< 0 to 999.
};

/// An offset east of UTC. The hours are rounded down: -03:30 is -4 hours and 30 minutes.
struct utz_offset_t {
    uint8_t minutes;
    int8_t hours;

    bool operator==(const utz_offset_t&) const = default;
};

constexpr int utz_offset_to_minutes(utz_offset_t offset) {
    return offset.hours * 60 + offset.minutes;
}

constexpr utz_offset_t utz_offset_from_minutes(int minutes) {
    const int rest = (minutes % 60 + 60) % 60;
    return {static_cast<uint8_t>(rest), static_cast<int8_t>((minutes - rest) / 60)};
}

/// What a wall clock shows, and how far that is from UTC.
struct LocalTime {
    DateTime dt;
    utz_offset_t offset;
};

/// The room that the two formatters need, terminator included.
inline constexpr size_t kDatetimeOffsetTextSize = 8;
inline constexpr size_t kDatetimeTimestampTextSize = 27;

bool datetime_is_leap_year(uint16_t year);
uint16_t datetime_get_days_per_year(uint16_t year);

/// `month` is 1 to 12.
uint8_t datetime_get_days_per_month(bool leap_year, uint8_t month);

/// Seconds since 1970-01-01 00:00:00 of a date and time taken as UTC.
time_t datetime_datetime_to_timestamp(const DateTime* datetime);

/// The same in milliseconds.
time_t datetime_datetime_to_timestamp_ms(const DateTimeMs* datetime);

/// The UTC date and time, with its weekday, of a timestamp of 0 or more seconds.
DateTime datetime_timestamp_to_datetime(time_t timestamp);

/// The same of a timestamp in milliseconds.
DateTimeMs datetime_timestamp_ms_to_datetime(time_t timestamp);

/// Writes an offset such as "-03:30" into `kDatetimeOffsetTextSize` bytes.
void datetime_format_offset(const utz_offset_t* offset, char* buf);

/// Writes a time such as "2026-01-01T00:00:00+05:45" into `kDatetimeTimestampTextSize` bytes.
void datetime_format_timestamp(const LocalTime* lt, char* buf);

/// Reads an ISO 8601 date, time and offset ("2026-03-01T10:20:30+02:00", "20260301T102030Z") and
/// gives the moment in UTC. False, with `result` untouched, for any other text, a date or time that
/// does not exist, and a moment before 1970.
bool datetime_parse_timestamp(const char* str, DateTime* result);
