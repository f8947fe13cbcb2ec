/*
 * Checks which API versions the web server accepts and how it writes its uptime, by calling the
 * two functions directly without starting a server.
 */
#include "applications/services/web_server/web_server.h"

#include <gtest/gtest.h>

#include "applications/services/web_server/http_api/uptime.h"
#include "lib/daxo/daxo.h"

TEST(WebServer, ServesEveryApiVersionUpToItsOwn) {
    // The first part that differs decides, so 26.99.99 is served although its minor number is
    // above 15.
    for (const SemVer version : {SemVer{27, 15, 0}, {27, 3, 9}, {26, 99, 99}}) {
        EXPECT_TRUE(web_server_is_api_version_compatible(&version));
    }
    for (const SemVer version : {SemVer{27, 15, 1}, {27, 16, 0}, {28, 0, 0}}) {
        EXPECT_FALSE(web_server_is_api_version_compatible(&version));
    }
}

TEST(WebServer, CountsUptimeInDaysPastTheTickCountersWrap) {
    constexpr uint64_t kSecond = 1000;
    constexpr uint64_t kHour = 3600 * kSecond;
    // One past UINT32_MAX is 4'294'967'296 ms, which is 49 days, 17 hours, 2 minutes and 47.296 s;
    // the fraction is dropped.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "00d 00h 00m 00s"},
        {26 * kHour + 5 * kSecond, "01d 02h 00m 05s"},
        {uint64_t{UINT32_MAX} + 1, "49d 17h 02m 47s"},
        {1000 * 24 * kHour - 1, "999d 23h 59m 59s"},
    };
    for (const auto& [uptime_ms, text] : cases) {
        daxo::String out;
        http_api_format_uptime(uptime_ms, out);
        EXPECT_STREQ(out.c_str(), text);
    }
}
