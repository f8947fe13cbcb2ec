#include "lib/datetime/datetime.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "lib/toolbox/tzutil.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"

namespace {

std::string format(const DateTime& dt, int offset_minutes = 0) {
    const LocalTime local{dt, utz_offset_from_minutes(offset_minutes)};
    char text[kDatetimeTimestampTextSize];
    datetime_format_timestamp(&local, text);
    return text;
}

TEST(Datetime, ConversionsAgreeWithTheCLibrary) {
    for (time_t timestamp = 0; timestamp < 5'000'000'000; timestamp += 86400 - 61) {
        const tm host = *gmtime(&timestamp);
        const DateTime expected{
            uint16_t(host.tm_year + 1900), uint8_t(host.tm_mon + 1),
            uint8_t(host.tm_mday),         uint8_t(host.tm_wday ? host.tm_wday : 7),
            uint8_t(host.tm_hour),         uint8_t(host.tm_min),
            uint8_t(host.tm_sec)};
        const DateTimeMs precise = datetime_timestamp_ms_to_datetime(timestamp * 1000 + 999);
        ASSERT_EQ(precise.dt, expected) << timestamp;
        ASSERT_EQ(datetime_datetime_to_timestamp_ms(&precise), timestamp * 1000 + 999);
    }
    EXPECT_EQ(datetime_get_days_per_year(2000), 366);
    EXPECT_EQ(datetime_get_days_per_year(2100), 365);
}

TEST(Datetime, FormatsOffsetsByTheirMagnitude) {
    const DateTime new_year{2026, 1, 1};
    EXPECT_EQ(format(new_year, 345), "2026-01-01T00:00:00+05:45");
    EXPECT_EQ(format(new_year, -210), "2026-01-01T00:00:00-03:30");
    EXPECT_EQ(format(new_year, -300), "2026-01-01T00:00:00-05:00");
    EXPECT_EQ(utz_offset_from_minutes(-210), (utz_offset_t{.minutes = 30, .hours = -4}));
}

TEST(Datetime, ParsesTimestampsToUtc) {
    for (const auto& [text, utc] : std::map<const char*, std::string>{
             {"2026-03-01T10:20:30+02:00", "2026-03-01T08:20:30"},
             {"2026-03-01T10:20:30-03:30", "2026-03-01T13:50:30"},
             {"20260301T102030Z", "2026-03-01T10:20:30"},
             {"20260301T10:20:30+0100", "2026-03-01T09:20:30"},
             {"2024-03-01T00:00:00+01", "2024-02-29T23:00:00"},
         }) {
        DateTime parsed{};
        EXPECT_TRUE(datetime_parse_timestamp(text, &parsed)) << text;
        EXPECT_EQ(format(parsed), utc + "+00:00");
    }
}

TEST(Datetime, RefusesMalformedTimestampsAndThoseBefore1970) {
    DateTime parsed;
    for (const char* text : {"2026-03-01 10:20:30Z", "2026-13-01T00:00:00Z", "2026-02-29T00:00:00Z",
                             "2026-03-01T24:00:00Z", "2026-03-01T1020:30Z", "202603-01T10:20:30Z",
                             "2026-03-01T10:20:30+02:00x", "2026-03-01T10:20:30+",
                             "1969-12-31T23:59:59Z", "1970-01-01T00:00:00+01:00"}) {
        EXPECT_FALSE(datetime_parse_timestamp(text, &parsed)) << text;
    }
    // What lies behind the terminator would complete each of these.
    for (size_t end = 0; end < 20; ++end) {
        std::string cut = "2026-03-01T10:20:30Z";
        cut[end] = '\0';
        EXPECT_FALSE(datetime_parse_timestamp(cut.c_str(), &parsed)) << cut.c_str();
    }
}

void expect_zone(const std::string& key, time_t moment, long offset, const std::string& abbr) {
    std::string name = key.substr(key.rfind('/') + 1);
    std::ranges::replace(name, '_', ' ');
    const DateTime utc = datetime_timestamp_to_datetime(moment);
    TzutilTzInfo info;
    ASSERT_TRUE(tzutil_get_info_by_name(name.c_str(), &utc, &info)) << name;
    char found[8];
    tzutil_get_abbr(&info, found, sizeof(found));
    ASSERT_EQ(utz_offset_to_minutes(info.offset) * 60, offset) << key << " " << format(utc);
    ASSERT_EQ(found, abbr) << key << " " << format(utc);
}

time_t read_moment(const std::string& text, const char* layout) {
    tm fields{};
    EXPECT_TRUE(strptime(text.c_str(), layout, &fields)) << text;
    return timegm(&fields);
}

TEST(TimeZones, AgreeWithZdumpAtEveryChangeThatTheClockCanReach) {
    const std::string zones = std::filesystem::absolute("lib/datetime/zones.txt");
    // The tzdata that the table was made from, not the host's, which may be older or newer.
    const std::string tzdata = std::filesystem::absolute("build/deps/tzdata");
    const test::HostFolder host;
    // One line per zone for its state in 2000, then one per change, in the new local time.
    std::istringstream lines{
        host.run("TZDIR='" + tzdata + "' zdump -i -c 2000,2100 $(grep -v '^#' '" + zones + "')")};

    std::set<std::string> keys;
    std::string key, last_abbr;
    long last_offset = 0;
    for (std::string line; getline(lines, line) && !HasFatalFailure();) {
        if (line.starts_with("TZ=")) keys.insert(key = line.substr(4, line.size() - 5));
        std::string date, clock, offset_text, abbr;
        std::istringstream{line} >> date >> clock >> offset_text >> abbr;
        if (offset_text.empty()) continue;

        if (abbr.empty() || abbr == "1") abbr = offset_text;
        const int hhmm = std::stoi((offset_text + "00").substr(0, 5));
        const long offset = (hhmm / 100 * 60 + hhmm % 100) * 60;
        if (date == "-") {
            expect_zone(key, read_moment("2000-01-01", "%F"), offset, abbr);
        } else {
            const std::string local = date + " " + (clock + ":00:00").substr(0, 8);
            const time_t change = read_moment(local, "%F %T") - offset;
            expect_zone(key, change - 1, last_offset, last_abbr);
            expect_zone(key, change, offset, abbr);
        }
        last_offset = offset;
        last_abbr = abbr;
    }
    EXPECT_EQ(keys.size(), 115u);
}

TEST(TimeZones, AreListedFromWestToEastThenByName) {
    const DateTime summer{2026, 7, 1};
    const TzutilTzInfoList list = tzutil_compile_zone_list(&summer);
    std::vector<std::pair<int, std::string>> order;
    for (const TzutilTzInfo& zone : std::span{list.entries, list.count}) {
        order.emplace_back(utz_offset_to_minutes(zone.offset), zone.name);
    }
    tzutil_info_list_free(&list);
    EXPECT_EQ(order.size(), 115u);
    EXPECT_TRUE(std::ranges::is_sorted(order));

    TimeZone zone;
    EXPECT_STREQ(utz_get_zones().front().name, "Adak");
    EXPECT_FALSE(utz_get_zone_by_name("new york", &zone));
    ASSERT_TRUE(utz_get_zone_by_name("New York", &zone));
    EXPECT_EQ(utz_offset_to_minutes(zone.offset), -300);
}

}  // namespace
