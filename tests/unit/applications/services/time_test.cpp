/*
 * Runs the time service on a booted device, first through shell commands for date and zone, then
 * by counting the requests it sends to a time server that stays silent. The counting listens to
 * raw frames from the radio, so it sees what really leaves the device.
 */
#include "applications/services/time/time.h"

#include <gmock/gmock.h>

#include <cstring>

#include "sim/device.h"
#include "tests/unit/harness/json_files.h"
#include "tests/unit/harness/terminal.h"
#include "tests/unit/harness/wifi.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

TEST(TimeService, DateShowsTheRtcInTheChosenZone) {
    test::start_system();
    test::Terminal shell;
    EXPECT_EQ(shell.run("timezone"), "New York");
    // The input is in UTC and the answer in the chosen zone: 02:00 less four hours is 22:00 of the
    // day before.
    EXPECT_EQ(shell.run("date 2030-07-01T02:00:00Z"), "New datetime is: 2030-06-30T22:00:00-04:00");
    EXPECT_EQ(shell.run("timezone Berlin"), "Timezone set OK, new timezone: Berlin");
    // The clock runs on between the commands, so the last digit of the seconds is left open.
    EXPECT_THAT(shell.run("date"), testing::MatchesRegex("2030-07-01T04:00:0.\\+02:00"));
    EXPECT_THAT(test::read_json("/ext/apps_data/time/settings.json"),
                HasSubstr("'timezone':'Berlin'"));

    // The years on either side of 2000 to 2099 are refused.
    for (std::string text : {"noon", "1999-12-31T23:59:59Z", "2100-01-01T00:00:00Z"}) {
        EXPECT_EQ(shell.run("date " + text), "Invalid datetime format, use ISO 8601 timestamp");
    }
    const std::string list = shell.run("timezone Atlantis");
    EXPECT_THAT(list, StartsWith("Invalid timezone. Possible values:\r\n"));
    EXPECT_THAT(list, HasSubstr("\r\nNew York\r\n"));
    EXPECT_THAT(shell.run("date"), StartsWith("2030-07-01T04:0"));
}

TEST(TimeService, AsksWhenEnabledOrConnectedAndRetriesASilentServer) {
    test::allow_device_time(30min);
    static int requests = 0;
    const sim::Listening sent_frames =
        test::device().radio.wifi_data.received.listen_scoped([](sim::PacketView frame) {
            // 14 bytes of Ethernet header, 20 of IPv4 header without options and 2 of source port
            // come before the destination port; 123 is NTP.
            constexpr size_t kUdpPortAt = 36;
            const bool is_ip = sim::big_endian(frame, sim::kEtherTypeAt, 2) == sim::kEtherTypeIpv4;
            requests += is_ip && sim::big_endian(frame, kUdpPortAt, 2) == 123;
        });
    const auto requests_within = [](daxo::Milliseconds time) {
        daxo_delay_ms(time.count());
        // Reads the count and sets it back to zero, so each call covers only its own span.
        return std::exchange(requests, 0);
    };

    Wifi* wifi = test::start_wifi();
    const daxo::Record<Time> time{RECORD_TIME};
    TimeSettings settings;
    time_get_settings(time, &settings);
    strcpy(settings.server_address, "udp://192.0.2.1:123");  // The access point drops it.
    settings.is_enabled = false;
    // One second below the shortest interval accepted.
    settings.retry_sync_interval = 299;
    EXPECT_FALSE(time_set_settings(time, &settings));
    settings.retry_sync_interval = 300;
    ASSERT_TRUE(time_set_settings(time, &settings));

    wifi_connect(wifi, &test::kWorkshop, &test::kDhcp);
    // Connecting asks once even with the service disabled, and no retry follows within the 300
    // seconds.
    EXPECT_EQ(requests_within(310s), 1);

    settings.is_enabled = true;
    time_set_settings(time, &settings);
    time_set_settings(time, &settings);  // While the first update runs.
    // Setting the same settings twice starts one update, not two. The retry comes between 302 and
    // 306 seconds, so the interval does not count from the first request but from when it was
    // given up.
    EXPECT_EQ(requests_within(302s), 1);
    EXPECT_EQ(requests_within(4s), 1);
}

}  // namespace
