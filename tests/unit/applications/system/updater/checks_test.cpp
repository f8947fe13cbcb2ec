#include <gmock/gmock.h>

#include <cstring>

#include "applications/services/time/time.h"
#include "applications/system/updater/updater.h"
#include "lib/datetime/datetime.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"
#include "tests/unit/applications/system/updater/bundles.h"
#include "tests/unit/harness/canned_server.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"
#include "tests/unit/harness/wifi.h"

namespace {

using testing::ElementsAre;

Updater* open_updater() {
    auto* updater = static_cast<Updater*>(daxo_record_open(RECORD_UPDATER));
    EXPECT_TRUE(
        test::wait_until([&] { return updater_get_allowance_status(updater) == UpdaterStatusOk; }));
    return updater;
}

std::string directory(const std::string& version, const std::string& url = "http://x/b.tar",
                      const std::string& sha = std::string(64, 'a')) {
    const std::string k = "k" + std::to_string(daxo_hal_version_get_hw_target());
    return R"({"channels":[{"id":"release","versions":[{"version":")" + version +
           R"(","changelog":"what is new","files":[{"target":")" + k +
           R"(","type":"update_tgz","url":")" + url + R"(","sha256":")" + sha +
           R"("}]}]},{"id":"beta","versions":[]}]})";
}

void set_check_url(Updater* updater, const std::string& url, const char* channel = "release",
                   void (*change)(UpdaterSettings&) = nullptr) {
    UpdaterSettings settings;
    updater_get_settings(updater, &settings);
    snprintf(settings.check_url, sizeof settings.check_url, "%s", url.c_str());
    snprintf(settings.check_channel_id, sizeof settings.check_channel_id, "%s", channel);
    if (change) change(settings);
    ASSERT_TRUE(updater_set_settings(updater, &settings));
}

UpdaterCheckState check_state(Updater* updater) {
    return daxo::read_state<UpdaterCheckState>(updater_get_check_state(updater));
}

std::string check_info_version(Updater* updater) {
    const daxo::String version;
    UpdateCheckInfo info{.version = version};
    updater_get_check_info(updater, &info);
    return std::string{version.view()};
}

/// Each check as seconds since `start` and its outcome.
struct CheckLog {
    explicit CheckLog(Updater* updater)
        : subscription(updater_get_check_state(updater),
                       {[](const UpdaterCheckState& state, void* self) {
                            static_cast<CheckLog*>(self)->add(state);
                        },
                        this}) {}

    void add(const UpdaterCheckState& state) {
        if (state.event == UpdaterCheckEventNone) return;
        constexpr const char* kResults[] = {"available", "not_available", "failure", "none"};
        const uint64_t seconds = (daxo_get_uptime_ms() - start_ms) / 1000;
        seen.push_back(std::to_string(seconds) +
                       (state.event == UpdaterCheckEventStart ? " start" : " ") +
                       (state.event == UpdaterCheckEventStop ? kResults[state.result] : ""));
    }

    uint64_t start_ms = daxo_get_uptime_ms();
    std::vector<std::string> seen;
    daxo::Subscription<UpdaterCheckState> subscription;
};

// The period after a success is the shortest one allowed, as hours of device time cost real time.
TEST(UpdaterChecks, RunTenMinutesAfterStartOrAChangeThenEveryPeriodAndRetryAFailure) {
    test::allow_device_time(3h);
    test::put_on_image(
        "/ext/apps_data/updater/settings.json",
        R"({"version": 2, "values": {"check_url": "http://127.0.0.1/directory.json"}})");
    test::start_system();
    Updater* updater = open_updater();
    const std::string url = test::serve_on_device("directory.json", directory("9.9.9"));
    auto* log = new CheckLog{updater};
    log->start_ms = 0;
    ASSERT_TRUE(test::wait_until([&] { return log->seen.size() >= 2; }, 11min));
    EXPECT_THAT(log->seen, ElementsAre("600 start", "600 available")) << "since the start";

    log->seen.clear();
    log->start_ms = daxo_get_uptime_ms();
    const auto hourly = [](UpdaterSettings& settings) { settings.check_interval = 3'600'000; };
    set_check_url(updater, url, "release", hourly);
    ASSERT_TRUE(test::wait_until([&] { return log->seen.size() >= 4; }, 2h));
    EXPECT_THAT(log->seen,
                ElementsAre("600 start", "600 available", "4200 start", "4200 available"));
    EXPECT_EQ(check_info_version(updater), "9.9.9");

    log->seen.clear();
    log->start_ms = daxo_get_uptime_ms();
    set_check_url(updater, "http://127.0.0.1/missing.json", "release", hourly);
    ASSERT_TRUE(test::wait_until([&] { return log->seen.size() >= 4; }, 1h));
    EXPECT_THAT(log->seen, ElementsAre("600 start", "600 failure", "1200 start", "1200 failure"));
    EXPECT_EQ(check_info_version(updater), "9.9.9") << "kept until another is found";
}

TEST(UpdaterChecks, AnUpdateIsAnyVersionButTheRunningOne) {
    test::start_system();
    Updater* updater = open_updater();
    const std::pair<std::string, UpdaterCheckResult> cases[] = {
        {updater_get_active_version(), UpdaterCheckResultNotAvailable},
        {"0.0.1", UpdaterCheckResultAvailable},
    };
    set_check_url(updater, "http://127.0.0.1/directory.json");
    for (const auto& [version, result] : cases) {
        test::serve_on_device("directory.json", directory(version));
        ASSERT_EQ(updater_check_for_update(updater), UpdaterStatusOk);
        EXPECT_EQ(updater_check_for_update(updater), UpdaterStatusVesk);
        ASSERT_TRUE(
            test::wait_until([&] { return check_state(updater).event == UpdaterCheckEventStop; }));
        EXPECT_EQ(check_state(updater).result, result) << version;
    }
}

TEST(UpdaterChecks, ANewSourceClearsTheResultAlsoOfACheckThatRuns) {
    test::join_wifi();
    Updater* updater = open_updater();
    test::follow_real_time();
    const test::CannedServer slow{"HTTP/1.0 200 OK\r\n\r\n" + directory("7.7.7"), 0, 2};
    test::serve_on_device("directory.json", directory("9.9.9"));
    set_check_url(updater, "http://127.0.0.1/directory.json");
    ASSERT_EQ(updater_check_for_update(updater), UpdaterStatusOk);
    ASSERT_TRUE(
        test::wait_until([&] { return check_state(updater).event == UpdaterCheckEventStop; }));

    set_check_url(updater, "http://127.0.0.1/directory.json", "release",
                  [](UpdaterSettings& settings) { settings.autoupdate_interval_start = 7; });
    EXPECT_EQ(check_state(updater).result, UpdaterCheckResultAvailable) << "the same source";

    set_check_url(updater, slow.url());
    ASSERT_EQ(updater_check_for_update(updater), UpdaterStatusOk);
    set_check_url(updater, slow.url(), "beta");
    EXPECT_EQ(check_state(updater).result, UpdaterCheckResultNone);
    EXPECT_EQ(check_state(updater).event, UpdaterCheckEventNone);
    // The next check can begin only once the stale one has ended.
    ASSERT_TRUE(
        test::wait_until([&] { return updater_check_for_update(updater) == UpdaterStatusOk; }));
    EXPECT_EQ(check_state(updater).result, UpdaterCheckResultNone);
    EXPECT_EQ(check_info_version(updater), "9.9.9");
}

}  // namespace

namespace {

/// An update found, a window from 23:00 to 01:00 and an attempt every minute, at `hour:minute`
/// and 30 seconds.
void prepare_autoupdate(Updater* updater, const std::string& url, const std::string& sha,
                        uint8_t hour, uint8_t minute) {
    test::serve_on_device("directory.json", directory("9.9.9", url, sha));
    set_check_url(updater, "http://127.0.0.1/directory.json", "release", [](UpdaterSettings& s) {
        s.autoupdate_interval_start = 23 * 60;
        s.autoupdate_interval_end = 1 * 60;
        s.autoupdate_attempt_delay = 60'000;
    });
    ASSERT_EQ(updater_check_for_update(updater), UpdaterStatusOk);
    ASSERT_TRUE(test::wait_until(
        [&] { return check_state(updater).result == UpdaterCheckResultAvailable; }));
    // Whatever the zone, the clock is set to that local time.
    const DateTime wanted = {2026, 3, 4, 3, hour, minute, 30};
    DateTimeMs at = {wanted, 0};
    ASSERT_TRUE(daxo_hal_rtc_set_datetime(&at));
    const DateTime local = time_get_local_time(daxo::Record<Time>{RECORD_TIME}).dt;
    const time_t offset =
        datetime_datetime_to_timestamp(&local) - datetime_datetime_to_timestamp(&wanted);
    at.dt = datetime_timestamp_to_datetime(datetime_datetime_to_timestamp(&wanted) - offset);
    ASSERT_TRUE(daxo_hal_rtc_set_datetime(&at));
}

bool has_session_started(Updater* updater) {
    return daxo::read_state<UpdaterUpdateState>(updater_get_update_state(updater)).event !=
           UpdaterUpdateEventNone;
}

TEST(UpdaterAutoupdate, WaitsOutsideItsWindowWhilePausedAndInDebugMode) {
    test::allow_device_time(20min);
    test::start_system();
    Updater* updater = open_updater();
    const struct {
        const char* name;
        uint8_t hour, minute;
        bool is_paused, is_debug;
    } cases[] = {
        {"at the end of the window", 1, 0, false, false},
        {"before the window", 22, 57, false, false},
        {"paused", 0, 30, true, false},
        {"in debug mode", 0, 30, false, true},
    };
    for (const auto& each : cases) {
        if (each.is_paused) updater_pause_autoupdates(updater);
        if (each.is_debug) daxo_hal_nvm_set_flag(DaxoHalNvmFlagDebug);
        prepare_autoupdate(updater, "http://127.0.0.1/none.tar", std::string(64, 'a'), each.hour,
                           each.minute);
        EXPECT_FALSE(test::wait_until([&] { return has_session_started(updater); }, 150s))
            << each.name;
        if (each.is_paused) updater_resume_autoupdates(updater);
        if (each.is_debug) daxo_hal_nvm_reset_flag(DaxoHalNvmFlagDebug);
    }
}

TEST(UpdaterAutoupdate, InstallsInAWindowOverMidnight) {
    test::start_system();
    Updater* updater = open_updater();
    const test::Bundle bundle = test::make_bundle();
    const std::string url = test::serve_on_device("bundle.tar", bundle.bytes);
    updater_pause_autoupdates(updater);
    updater_pause_autoupdates(updater);
    updater_resume_autoupdates(updater);
    EXPECT_TRUE(updater_are_autoupdates_paused(updater)) << "two pauses, one resume";
    updater_resume_autoupdates(updater);
    prepare_autoupdate(updater, url, bundle.sha256, 0, 29);
    test::after_reset([] {
        EXPECT_EQ(daxo_hal_nvm_get_boot_mode(), DaxoHalNvmBootModeUpdate);
        EXPECT_EQ(test::get_from_image("/ext/.sys_update.txt"), kUpdaterManifestPath);
    });
    EXPECT_TRUE(test::wait_until([] { return false; }, 150s)) << "no reboot";
}

}  // namespace
