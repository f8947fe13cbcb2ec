/*
 * Converts between calendar fields and seconds since 1970, and writes and reads ISO 8601 text. The
 * calendar arithmetic is left to std::chrono, and the millisecond versions wrap the ones for
 * seconds. Parsing runs a scanner over the text field by field, checks that the date and time
 * exist, turns them into a timestamp, takes off the offset and converts back, which also fills in
 * the weekday.
 */
#include "lib/datetime/datetime.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lib/daxo/core/check.h"

static_assert(sizeof(time_t) == 8, "timestamps in milliseconds need 64 bits");

namespace {

namespace chrono = std::chrono;

constexpr uint16_t kEpochYear = 1970;
constexpr time_t kSecondsPerDay = 86400;
constexpr uint8_t kDaysPerMonth[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

/// Takes a timestamp apart from left to right. A mismatch is remembered and asked for at the end.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool at_end() const { return text_.empty(); }
    bool matched_all() const { return !failed_ && at_end(); }

    bool accept(char c) {
        if (!text_.starts_with(c)) return false;
        text_.remove_prefix(1);
        return true;
    }

    void require(bool condition) { failed_ |= !condition; }

    /// `count` digits; fewer, but at least one, where the text ends.
    unsigned number(size_t count) {
        // Takes what is there, digits or not, up to `count` characters. A short field inside the
        // text therefore fails: the month in "2026-3-01" is read as "3-".
        const std::string_view digits = text_.substr(0, count);
        text_.remove_prefix(digits.size());
        require(!digits.empty());
        unsigned value = 0;
        for (const char c : digits) {
            require(c >= '0' && c <= '9');
            // A character that is no digit makes the value meaningless, but unsigned arithmetic
            // just wraps, and the failure noted above keeps the value from being used.
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        return value;
    }

    /// The second and third field of a date or a time, which are either both separated or neither.
    void two_more_fields(char separator, uint8_t& second, uint8_t& third) {
        // The first separator decides for both. In "2026-0301T" the 0 after the month is taken as
        // the second separator, and the day "1T" then fails.
        const bool separated = accept(separator);
        second = static_cast<uint8_t>(number(2));
        if (separated) {
            // Any character passes for the second separator.
            require(!at_end() && accept(text_.front()));
        }
        third = static_cast<uint8_t>(number(2));
    }

    // Minutes east of UTC: "Z" gives 0, "+02" and "+02:00" give 120, "-0330" gives -210. Text
    // without a sign or Z is a mismatch, and so are fractions of a second, which would stand here.
    int offset_minutes() {
        if (accept('Z')) return 0;
        const bool is_west = accept('-');
        require(is_west || accept('+'));
        unsigned minutes = number(2) * 60;
        accept(':');
        if (!at_end()) minutes += number(2);
        return is_west ? -static_cast<int>(minutes) : static_cast<int>(minutes);
    }

private:
    std::string_view text_;
    bool failed_ = false;
};

// The month has to be tested before the day, because datetime_get_days_per_month halts on a month
// outside 1 to 12. A leap second such as 23:59:60 counts as not existing.
bool exists(const DateTime& dt) {
    return dt.year >= kEpochYear && dt.month >= 1 && dt.month <= 12 && dt.dayofmonth >= 1 &&
           dt.dayofmonth <= datetime_get_days_per_month(datetime_is_leap_year(dt.year), dt.month) &&
           dt.hour < 24 && dt.minute < 60 && dt.second < 60;
}

}  // namespace

bool datetime_is_leap_year(uint16_t year) {
    // 2000 and 2024 are leap years, 1900 and 2100 are not.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

uint16_t datetime_get_days_per_year(uint16_t year) {
    return datetime_is_leap_year(year) ? 366 : 365;
}

uint8_t datetime_get_days_per_month(bool leap_year, uint8_t month) {
    daxo_check(month >= 1 && month <= 12);
    return kDaysPerMonth[leap_year][month - 1];
}

// 2000-03-01 is day 11017, which gives 951868800. The month must be valid, but a day past its end
// rolls over: 30 February 2023 counts as 2 March.
time_t datetime_datetime_to_timestamp(const DateTime* datetime) {
    daxo_check(datetime);
    const chrono::sys_days day =
        chrono::year{datetime->year} / datetime->month / datetime->dayofmonth;
    return day.time_since_epoch().count() * kSecondsPerDay + datetime->hour * 3600 +
           datetime->minute * 60 + datetime->second;
}

time_t datetime_datetime_to_timestamp_ms(const DateTimeMs* datetime) {
    daxo_check(datetime);
    return datetime_datetime_to_timestamp(&datetime->dt) * 1000 + datetime->millis;
}

// Splits the moment into whole days, which give the date and weekday, and the seconds left over.
// 951872461 is day 11017 and 3661 seconds: Wednesday (3), 2000-03-01 01:01:01.
DateTime datetime_timestamp_to_datetime(time_t timestamp) {
    const chrono::sys_seconds moment{chrono::seconds{timestamp}};
    const chrono::sys_days day = chrono::floor<chrono::days>(moment);
    const chrono::year_month_day date{day};
    const auto seconds = static_cast<uint32_t>((moment - day).count());
    return {
        .year = static_cast<uint16_t>(int{date.year()}),
        .month = static_cast<uint8_t>(unsigned{date.month()}),
        .dayofmonth = static_cast<uint8_t>(unsigned{date.day()}),
        .dayofweek = static_cast<uint8_t>(chrono::weekday{day}.iso_encoding()),
        .hour = static_cast<uint8_t>(seconds / 3600),
        .minute = static_cast<uint8_t>(seconds % 3600 / 60),
        .second = static_cast<uint8_t>(seconds % 60),
    };
}

DateTimeMs datetime_timestamp_ms_to_datetime(time_t timestamp) {
    return {datetime_timestamp_to_datetime(timestamp / 1000),
            static_cast<uint16_t>(timestamp % 1000)};
}

void datetime_format_offset(const utz_offset_t* offset, char* buf) {
    daxo_check(offset && buf);
    // The sign and the digits come from the total, since the stored hours are rounded down: -4
    // hours and 30 minutes are -210, written "-03:30".
    const int minutes = utz_offset_to_minutes(*offset);
    const int magnitude = std::abs(minutes);
    snprintf(buf, kDatetimeOffsetTextSize, "%c%02hhu:%02hhu", minutes < 0 ? '-' : '+',
             static_cast<uint8_t>(magnitude / 60), static_cast<uint8_t>(magnitude % 60));
}

void datetime_format_timestamp(const LocalTime* lt, char* buf) {
    daxo_check(lt && buf);
    char offset[kDatetimeOffsetTextSize];
    datetime_format_offset(&lt->offset, offset);
    const DateTime& dt = lt->dt;
    const int length =
        snprintf(buf, kDatetimeTimestampTextSize, "%04hu-%02hhu-%02hhuT%02hhu:%02hhu:%02hhu%6s",
                 dt.year, dt.month, dt.dayofmonth, dt.hour, dt.minute, dt.second, offset);
    daxo_check(length > 0);
}

bool datetime_parse_timestamp(const char* str, DateTime* result) {
    daxo_check(str && result);
    Scanner scanner{str};
    DateTime local{};
    local.year = static_cast<uint16_t>(scanner.number(4));
    scanner.two_more_fields('-', local.month, local.dayofmonth);
    scanner.require(scanner.accept('T'));
    local.hour = static_cast<uint8_t>(scanner.number(2));
    scanner.two_more_fields(':', local.minute, local.second);
    const time_t offset_minutes = scanner.offset_minutes();
    // Nothing read so far may be trusted before this line, as the scanner goes on after a
    // mismatch.
    if (!scanner.matched_all() || !exists(local)) return false;

    // Local time is ahead of UTC by the offset, so 10:20:30+02:00 becomes 08:20:30.
    // 1970-01-01T01:00:00+02:00 comes to -3600 and is refused.
    const time_t timestamp = datetime_datetime_to_timestamp(&local) - offset_minutes * 60;
    if (timestamp < 0) return false;
    *result = datetime_timestamp_to_datetime(timestamp);
    return true;
}
