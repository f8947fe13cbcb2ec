/*
 * Runs countdowns and interval runs and compares the exact events they send, where a pair such as
 * 1+2 gives the seconds elapsed and remaining. `take_events()` also empties the record, so each
 * expectation covers what happened since the previous one. Time passes either really, through
 * `daxo_delay_ms`, or in one jump, through `move_clock`.
 */
#include "tests/unit/applications/services/vesk_timer/timer_fixture.h"

namespace {

using namespace test;

struct TimerEngine : TimerFixture {
    void SetUp() override { start_timer(); }
};

TEST_F(TimerEngine, ACountdownEndsASecondAfterItShowsZero) {
    start_run(simple(3));
    // Stops halfway between two ticks, so that 3+0 has been sent and the end, due at four seconds,
    // has not.
    daxo_delay_ms(3500);
    EXPECT_EQ(take_events(), "Simple Work 0+3 1+2 2+1 3+0 ");
    ASSERT_TRUE(wait_until([&] { return events().ends_with("ended "); }));
    EXPECT_EQ(take_events(), "Idle ended ");
    EXPECT_TRUE(wait_for_console("State change: Idle -> Work"));

    // A finished run stays in the snapshot until it is finalized.
    EXPECT_EQ(snapshot().type, VeskTimerSnapshotTypeSimple);
    vesk_timer_finalize(timer);
    EXPECT_EQ(snapshot().type, VeskTimerSnapshotTypeNotStarted);
}

TEST_F(TimerEngine, EachPhaseWaitsToBeStarted) {
    start_run(interval(false));
    EXPECT_EQ(take_events(), "Interval Work 0+1200 ");
    for (uint32_t phase = 1; phase < 5; ++phase) {
        // Two hours outlast several phases, yet only one ends, because the next waits for a start.
        // Odd phases are rests.
        move_clock(2h);
        EXPECT_EQ(take_events(), "ended ");
        EXPECT_EQ(run_info().current_interval_idx, phase);
        vesk_timer_start(timer, VeskTimerProfileIdCustom);
        EXPECT_EQ(take_events(),
                  phase % 2 ? "Interval 0+300 Rest resumed " : "Interval 0+1200 Work resumed ");
    }
    move_clock(2h);
    EXPECT_EQ(take_events(), "Idle ended ");
}

TEST_F(TimerEngine, FollowsAClockThatJumps) {
    start_run(interval(true));
    take_events();
    // Each phase lasts one second longer than its length, the second in which it shows zero, so
    // this lands 60 seconds into the third phase.
    move_clock(1201s + 301s + 60s);
    EXPECT_EQ(take_events(), "Rest 0+300 Work 0+1200 60+1140 ");

    // Time that went backwards is not subtracted: the run goes on from 60 seconds.
    move_clock(-1h);
    daxo_delay_ms(1100);
    EXPECT_EQ(take_events(), "60+1140 61+1139 ");

    // Cut to 32 bits this jump would be just five seconds.
    move_clock(std::chrono::milliseconds{(1LL << 32) + 5000});
    EXPECT_EQ(take_events(), "Rest 0+300 Work 0+1200 Idle ended ");
}

TEST_F(TimerEngine, PausesSkipsAndIgnoresWhatDoesNotFit) {
    start_run(interval(false));
    take_events();
    vesk_timer_toggle(timer);
    // While paused, skipping, adding time and finalizing do nothing, and the three seconds below
    // do not count.
    vesk_timer_skip(timer);
    vesk_timer_add_time(timer, 5);
    vesk_timer_finalize(timer);
    daxo_delay_ms(3000);
    vesk_timer_toggle(timer);
    daxo_delay_ms(1500);
    EXPECT_EQ(take_events(), "paused resumed 1+1199 ");

    // A skip starts the next phase at once, even without autostart. The fifth one ends the run.
    for (int phase = 0; phase < 5; ++phase) vesk_timer_skip(timer);
    EXPECT_EQ(take_events(), "Rest 0+300 Work 0+1200 Rest 0+300 Work 0+1200 Idle skipped ");

    const int64_t last_change = snapshot().timestamp_ms;
    // Moves the clock on, so that a change made by the calls below would get a different
    // timestamp.
    daxo_delay_ms(100);
    vesk_timer_toggle(timer);
    vesk_timer_stop(timer);
    daxo_delay_ms(2000);
    EXPECT_EQ(take_events(), "");
    EXPECT_EQ(snapshot().timestamp_ms, last_change);
}

TEST_F(TimerEngine, AddsAndTakesTimeInSteps) {
    const VeskTimerConfig longest{.mode = VeskTimerModeInterval,
                                  .interval = {kVeskTimerPhaseMaxMs, 300'000, 2, false}};
    // Time moves to the next multiple of 300 seconds: 754 becomes 900 or 600, and 900 becomes
    // 1200. It is not taken below 300 nor added beyond the mode's maximum. Adding to an endless
    // run makes it a countdown of 300 seconds, whatever the minutes, and taking from it changes
    // nothing.
    const struct {
        VeskTimerConfig config;
        int minutes;
        uint32_t left_s;
    } cases[] = {
        {simple(754), 5, 900},  {simple(900), 5, 1200},      {simple(754), -5, 600},
        {simple(600), -5, 300}, {simple(300), -5, 300},      {simple(299), -5, 299},
        {simple(754), 0, 754},  {simple(86'400), 5, 86'400}, {longest, 5, 28'800},
        {kInfinite, 10, 300},   {kInfinite, -5, UINT32_MAX},
    };
    for (const auto& [config, minutes, left_s] : cases) {
        start_run(config);
        vesk_timer_add_time(timer, minutes);
        const VeskTimerSnapshot taken = snapshot();
        EXPECT_EQ(tick.time_remaining_s, left_s);
        EXPECT_TRUE(vesk_timer_snapshot_is_valid(&taken));
    }
}

TEST_F(TimerEngine, TheDemoTakesEverSmallerSteps) {
    start_run(simple(180), true);
    // The steps shrink from 60 seconds to 1, so the 180 seconds pass in twelve ticks and end
    // within the 20 seconds allowed.
    ASSERT_TRUE(wait_until([&] { return events().ends_with("ended "); }, 20s)) << events();
    EXPECT_EQ(take_events(),
              "Simple Work 0+180 60+120 120+60 150+30 165+15 170+10 175+5 176+4 177+3 178+2 179+1 "
              "180+0 Idle ended ");
}

}  // namespace
