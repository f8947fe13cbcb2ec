/*
 * Exchanges snapshots and profiles with the timer through a test broker. `next()` takes a topic's
 * payloads in the order of their publication, so consecutive calls also show what was left out
 * between them. When both sides hold a version, its timestamp decides: the newer one is kept and
 * published, whichever side it came from.
 */
#include "tests/unit/harness/cloud.h"

#include <gmock/gmock.h>

#include <cstring>

#include "lib/toolbox/json.h"
#include "tests/unit/applications/services/vesk_timer/timer_fixture.h"

namespace {

using namespace test;
using testing::HasSubstr;

/// A new device stays in its greeting, so the real focus app does not start.
struct TimerCloud : TimerFixture {
    void SetUp() override { timer = static_cast<VeskTimer*>(daxo_record_open(RECORD_VESK_TIMER)); }

    std::string next(const std::string& topic) { return cloud.expect(topic)["payload"].asString(); }

    static std::string text_of(const VeskTimerSnapshot& snapshot) {
        return JsonText{vesk_timer_snapshot_serialize(&snapshot)}.get();
    }

    Cloud cloud;
};

TEST_F(TimerCloud, SnapshotsGoBothWays) {
    vesk_timer_start(timer, VeskTimerProfileIdVesk);
    // The start is published with 20 minutes left. The three additions then go out as one snapshot
    // with 35, without 25 or 30 in between.
    for (int change = 0; change < 3; ++change) vesk_timer_add_time(timer, 5);
    EXPECT_THAT(next("vesk/snapshot"), HasSubstr("_left_ms\":1200000"));
    EXPECT_THAT(next("vesk/snapshot"), HasSubstr("_left_ms\":2100000"));

    const int64_t own_ms = snapshot().timestamp_ms;
    const std::string newer = text_of(countdown(3000, own_ms + 1));
    // The malformed snapshot and the one a millisecond too old must have no effect. That the next
    // payload is `newer` shows that neither was answered.
    cloud.send("vesk/snapshot", "{}");
    cloud.send("vesk/snapshot", text_of(countdown(60, own_ms - 1)));
    cloud.send("vesk/snapshot", newer);
    EXPECT_EQ(next("vesk/snapshot"), newer);
    EXPECT_EQ(app.take_calls(), "peer show ");
    EXPECT_TRUE(wait_for_console("Invalid snapshot data"));

    // The broker's burst piles up while the device stands still.
    std::string last;
    // Counting starts at 2 because `own_ms + 1` has been accepted already, so each snapshot is
    // newer than the one before.
    for (int count = 2; count <= 101; ++count) {
        cloud.send("vesk/snapshot", last = text_of(countdown(3000 + count, own_ms + count)));
    }
    // Snapshots in between may be missing, but the last must come. Checking for a failure ends the
    // loop when nothing more arrives.
    while (next("vesk/snapshot") != last && !HasFailure()) {
    }
}

TEST_F(TimerCloud, AnOutdatedProfileIsAnsweredWithTheNewerOne) {
    // Replies are compared as text, so the members stand in the order in which the device writes
    // them.
    const auto profile = [](const std::string& timestamp) {
        return R"({"sort_order":1,"title":"Tea","id":"01234567-89ab-cdef-0123-456789abcdef",)"
               R"("timer_settings":{"type":"INFINITE"},"zelpora_settings":{"theme":"tea",)"
               R"("show_work_phase_only":true,"trigger_smart_home":true},"profile_timestamp_ms":)" +
               timestamp + "}";
    };
    for (const std::string topic : {"vesk/profiles/vesk", "vesk/profiles/custom"}) {
        cloud.send(topic, profile("200"));
        EXPECT_EQ(next(topic), profile("200"));
        cloud.send(topic, profile("100"));
        EXPECT_EQ(next(topic), profile("200"));
    }
}

TEST_F(TimerCloud, AProfileEditedInABurstGoesOutAtOnceAndOnceMoreAfterIt) {
    VeskTimerPreset preset;
    vesk_timer_get_preset(timer, VeskTimerProfileIdCustom, &preset);
    for (const char* theme : {"first", "second", "last"}) {
        strcpy(preset.app_config.theme_name, theme);
        vesk_timer_set_preset(timer, VeskTimerProfileIdCustom, &preset);
    }
    EXPECT_THAT(next("vesk/profiles/custom"), HasSubstr(R"("theme":"first")"));
    EXPECT_THAT(next("vesk/profiles/custom"), HasSubstr(R"("theme":"last")"));
    // Leaves time for a surplus third message to show up.
    daxo_delay_ms(1000);
    EXPECT_EQ(cloud.messages("vesk/profiles/custom").size(), 2u);
    EXPECT_EQ(cloud.messages("vesk/profiles/vesk").size(), 0u);
}

}  // namespace
