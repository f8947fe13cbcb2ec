/*
 * Runs the focus app on a simulated device and judges it by what comes out: texts on both
 * displays, the LED picture, the sound, the stored preset and the timer's snapshot. Keys, jumps of
 * the RTC, the mode switch and a peer's snapshots drive it, mostly through the fixture, whose
 * calls return once the threads have settled. Scene animations and the timer's poll of the clock
 * may still lag then, so most results are polled for with a wait. Cases that measure time or sound
 * use plain delays instead, and there the order and length of the steps matter.
 */
#include <algorithm>

#include "applications/main/vesk/vesk.h"
#include "applications/services/loader/loader.h"
#include "applications/system/updater/updater.h"
#include "sim/device.h"
#include "tests/unit/applications/main/vesk/app_fixture.h"

namespace test {
namespace {

constexpr VeskTimerConfig kInfinite{.mode = VeskTimerModeInfinite, .interval = {}};
constexpr VeskTimerConfig kOneHour{.mode = VeskTimerModeSimple, .simple = {3'600'000}};
// Work lasts 600 s and rest 300 s, so passing 601 s ends one work phase and no more.
constexpr VeskTimerConfig kTwoCycles{.mode = VeskTimerModeInterval,
                                     .interval = {600'000, 300'000, 2, false}};

size_t priority() {
    return loader_get_priority(daxo::Record<Loader>{RECORD_LOADER});
}

bool are_updates_paused() {
    return updater_are_autoupdates_paused(daxo::Record<Updater>{RECORD_UPDATER});
}

// Reads the LED matrix and not the widgets, so a run that shows no text still counts as lit.
bool is_front_dark() {
    return std::ranges::max(device().board.matrix.picture()) == 0;
}

TEST_F(FocusApp, AnIntervalRunGoesThroughEveryScene) {
    press(InputKeyStart);
    EXPECT_TRUE(front_comes_to("WORK|20m|REST|5m"));
    ASSERT_TRUE(front_comes_to("20:00|LEFT"));
    EXPECT_TRUE(back_comes_to("ACTIVE|20:00|LEFT"));

    // The counter holds the new number, the one before it and the total.
    const struct {
        // One second more than the phase, as 1201 s for 20 minutes, so that the jump surely
        // crosses its end.
        std::chrono::seconds length;
        // Three works have only two rests between them, hence a total of 3 after a work and 2
        // after a rest.
        const char *counter, *prompt, *next_time;
    } phases[] = {
        {1201s, "1|0|/3", "Start|REST", "05:00|LEFT"},
        {301s, "1|0|/2", "Start|VESK", "20:00|LEFT"},
        {1201s, "2|1|/3", "Start|REST", "05:00|LEFT"},
        {301s, "2|1|/2", "Start|VESK", "20:00|LEFT"},
    };
    for (const auto& phase : phases) {
        // While a phase counts the app holds priority 101 and pauses updates; while it waits for
        // Start it is back at 9 with updates allowed.
        EXPECT_TRUE(wait_until([] { return priority() == 101 && are_updates_paused(); }));
        pass(phase.length);
        EXPECT_TRUE(front_comes_to(phase.counter));
        EXPECT_TRUE(wait_until([] { return priority() == 9 && !are_updates_paused(); }));
        ASSERT_TRUE(front_comes_to(phase.prompt));
        press(InputKeyStart);
        EXPECT_TRUE(front_comes_to(phase.next_time));
    }

    // The fifth phase is the last work. No rest follows, so the texts go blank and then the
    // summary comes instead of a prompt.
    pass(1201s);
    EXPECT_TRUE(front_comes_to(""));
    ASSERT_TRUE(front_comes_to("3/3|Well done!"));
    // The run still counts as an interval one while its summary is up; only leaving the summary
    // clears it.
    EXPECT_TRUE(wait_until([&] { return snapshot_type() == VeskTimerSnapshotTypeInterval; }));
    press(InputKeyStart);
    EXPECT_TRUE(wait_until([&] { return is_at_start(); })) << back();
    EXPECT_TRUE(wait_until([&] { return snapshot_type() == VeskTimerSnapshotTypeNotStarted; }));
}

TEST_F(FocusApp, TheKeysDriveACountdown) {
    start_run(kOneHour);
    EXPECT_TRUE(back_comes_to("ACTIVE|1:00:00|LEFT"));
    // Each press moves the end by five minutes: 60 - 10 + 5 = 55.
    press(InputKeyDown, 2);
    press(InputKeyUp);
    press(InputKeyOk);  // Only intervals can be skipped.
    EXPECT_TRUE(front_comes_to("55:00|LEFT"));

    press(InputKeyStart);
    // This minute falls into the pause and must not be taken off, so the run goes on from 55:00 to
    // 54:59.
    pass(1min);
    EXPECT_TRUE(front_comes_to("55:00|LEFT|PAUSED"));
    press(InputKeyBack);
    EXPECT_TRUE(front_comes_to("54:59|LEFT"));
    // The Back before this only ended the pause; these leave the run and idle the timer.
    press(InputKeyBack, 2);
    EXPECT_TRUE(wait_until([&] { return is_at_start(); })) << back();
    EXPECT_TRUE(wait_until([&] { return state() == VeskTimerStateIdle; }));
}

TEST_F(FocusApp, TheLastSecondsTickAndTheEndChimes) {
    sim::Amplifier& amplifier = device().board.amplifier;
    const VeskTimerSnapshot snapshot = countdown(5);
    // Set directly, as offer() would first wait for the threads to settle and the spans below
    // would no longer line up with the seconds.
    vesk_timer_set_snapshot(timer, &snapshot);

    // For how long, in tenths of a second, there is sound at 5, 4, ... 0, and after that.
    std::vector<int> tenths;
    for (const uint32_t span_ms : {1000, 1000, 1000, 1000, 1000, 1000, 3000}) {
        const auto before = amplifier.samples_played();
        daxo_delay_ms(span_ms);
        const auto& recording = amplifier.recording();
        const auto audible =
            std::count_if(recording.end() - (amplifier.samples_played() - before), recording.end(),
                          [](int16_t sample) { return sample != 0; });
        // Whole tenths, rounded down: 0.19 s of sound gives 1, and less than 0.1 s gives 0.
        tenths.push_back(audible * 10 / amplifier.sample_rate());
    }
    // Silence at 5 and 4, then a short tick at 3, 2 and 1. The chime starts at 0 and sounds on
    // into the last span.
    EXPECT_EQ(std::vector(tenths.begin(), tenths.begin() + 5), (std::vector{0, 0, 1, 1, 1}));
    EXPECT_GE(tenths[5], 6);
    EXPECT_GE(tenths[6], 15);
}

TEST_F(FocusApp, AnInfiniteRunShowsNoTimeUntilSomeIsAdded) {
    start_run(kInfinite);
    pass(10h);
    EXPECT_TRUE(front_comes_to(""));
    // Adding time gives the endless run an end, five minutes from now, which the 301 s below then
    // cross.
    press(InputKeyUp);
    EXPECT_TRUE(front_comes_to("05:00|LEFT"));
    pass(301s);
    EXPECT_TRUE(front_comes_to("Well done!"));
}

TEST_F(FocusApp, EveryWayOutOfARunLeavesNothingToRestore) {
    // The first two let the first work run out, and the second also answers its prompt with Start.
    // The others use Ok to skip ahead before time passes, which brings them to a later point of
    // the run.
    const std::function<void()> ways_in[] = {
        [&] { pass(601s); },
        [&] { pass(601s), press(InputKeyStart); },
        [&] { press(InputKeyOk, 2), pass(601s); },
        [&] { press(InputKeyOk, 2), pass(601s), press(InputKeyStart); },
    };
    for (const bool by_switch : {false, true}) {
        for (const auto& way_in : ways_in) {
            start_run(kTwoCycles);
            way_in();
            ASSERT_TRUE(
                wait_until([&] { return snapshot_type() == VeskTimerSnapshotTypeInterval; }));
            if (by_switch) {
                move_switch(InputSwitchPositionOff);
                // The record goes when the app ends. Without this wait the switch could be back
                // before the app had noticed, and the start scene would prove nothing.
                ASSERT_TRUE(wait_until([] { return !daxo_record_exists(RECORD_VESK_APP); }));
                move_switch(InputSwitchPositionVesk);
            } else {
                press(InputKeyBack);
            }
            ASSERT_TRUE(wait_until([&] { return is_at_start(); }));
            EXPECT_TRUE(wait_until([&] {
                // A reference into the array, so the difference is the index of the failing way
                // in.
                return snapshot_type() == VeskTimerSnapshotTypeNotStarted;
            })) << &way_in - ways_in;
            // The next round stores a configuration of its own, so nothing of this one may still
            // be running.
            settle();
        }
    }
}

TEST_F(FocusApp, TheCustomPositionIsDarkUnlessAtWork) {
    switch_to(InputSwitchPositionStatus);
    // This position starts an infinite run, which has no time to show, so the case looks at the
    // LEDs: lit at work, dark when the next Start pauses it, lit again when it resumes.
    press(InputKeyStart);
    EXPECT_TRUE(wait_until([&] { return snapshot_type() == VeskTimerSnapshotTypeInfinite; }));
    EXPECT_TRUE(wait_until([] { return !is_front_dark(); }));
    press(InputKeyStart);
    EXPECT_TRUE(wait_until(is_front_dark));
    press(InputKeyStart);
    EXPECT_TRUE(wait_until([] { return !is_front_dark(); }));
}

TEST_F(FocusApp, OverAThemeTheTimeShowsFiveSecondsInTwenty) {
    start_run(kOneHour, "on_call");
    daxo_delay_ms(2000);
    // The later comparisons need a theme whose picture stands still, as any frame of an animation
    // would differ from this one.
    const auto theme_alone = device().board.matrix.picture();
    // The waits add up to looks at 14, 17 and 22 s into the run, and only the middle one falls
    // into the time's turn.
    for (const auto& [wait_ms, is_shown] :
         {std::pair{12'000, false}, {3000, true}, {5000, false}}) {
        daxo_delay_ms(wait_ms);
        EXPECT_EQ(device().board.matrix.picture() != theme_alone, is_shown);
    }
    // Changing the time shows it at once, out of its turn.
    press(InputKeyUp);
    EXPECT_TRUE(wait_until([&] { return device().board.matrix.picture() != theme_alone; }));
}

TEST_F(FocusApp, OnlyARealChangeOfModeResetsTheTimes) {
    start_run(kTwoCycles);
    for (const InputKey key : {InputKeyBack, InputKeyUp, InputKeyOk, InputKeyOk}) press(key);

    // Confirms the mode that is already set, which must leave the 10 minutes of work alone.
    for (const InputKey key : {InputKeyOk, InputKeyBack, InputKeyBack}) press(key);
    EXPECT_EQ(preset().timer_config.interval.work_time_ms, 600'000u);

    // To Simple, and one step more of Time, which is then the second row.
    for (const InputKey key : {InputKeyOk, InputKeyOk, InputKeyDown, InputKeyOk, InputKeyUp,
                               InputKeyOk, InputKeyUp, InputKeyOk}) {
        press(key);
    }
    EXPECT_TRUE(wait_until([&] {
        return back().find("Cycles") == std::string::npos &&
               back().find("Demo") == std::string::npos;
    })) << back();
    press(InputKeyBack);
    EXPECT_TRUE(wait_until([&] { return preset().timer_config.mode == VeskTimerModeSimple; }));
    // 25 minutes: the change of mode dropped the 10 minutes of kTwoCycles before the step up was
    // added.
    EXPECT_EQ(preset().timer_config.simple.total_time_ms, 1'500'000u);
    // The setup was done for one profile, and the other keeps its own mode.
    EXPECT_EQ(preset(VeskTimerProfileIdCustom).timer_config.mode, VeskTimerModeInfinite);
}

TEST_F(FocusApp, APeersRunCutsIntoAnySetupSceneWhichThenStoresNothing) {
    for (int row = 0; row < 3; ++row) {
        press(InputKeyUp), press(InputKeyOk);
        // Two presses down and then row presses up, so each round opens another entry of the menu.
        press(InputKeyDown, 2), press(InputKeyUp, row), press(InputKeyOk);
        if (row != 1) press(InputKeyOk);
        // Changes a value without confirming it, so that there is something that could be stored
        // by mistake.
        press(InputKeyDown);

        // No theme can have this name, so the app must fall back to the default one, as the
        // console line checked at the end tells.
        offer(countdown(90, "../.."));
        EXPECT_TRUE(back_comes_to("ACTIVE|01:30|LEFT"));
        offer(not_started());
        ASSERT_TRUE(wait_until([&] { return is_at_start(); })) << back();
    }
    VeskTimerProfile profile;
    vesk_timer_get_profile(timer, VeskTimerProfileIdVesk, &profile);
    // Zero as long as no profile has been stored, so none of the three rounds saved its change.
    EXPECT_EQ(profile.timestamp_ms, 0);
    EXPECT_TRUE(wait_for_console("Setting default theme"));
}

TEST_F(FocusApp, APeersRunThatCutsIntoTheSetupMenuLeavesItsChoiceAlone) {
    press(InputKeyUp), press(InputKeyOk);
    offer(countdown(90));
    offer(not_started());
    ASSERT_TRUE(wait_until([&] { return is_at_start(); })) << back();
    // The same keys as in an untouched menu must still lead to the timer's settings.
    press(InputKeyUp), press(InputKeyOk), press(InputKeyOk);
    EXPECT_TRUE(wait_until([&] { return back().find("|TIMER|") != std::string::npos; })) << back();
}

TEST_F(FocusApp, AnAppStartedForAPeersRunEndsWithIt) {
    switch_to(InputSwitchPositionOff);
    // With the switch at Off it is the peer's run that starts the app, and as no time is left it
    // opens at the end scene.
    offer(countdown(0));
    ASSERT_TRUE(front_comes_to("Well done!"));
    press(InputKeyBack);
    EXPECT_TRUE(wait_until([] { return !daxo_record_exists(RECORD_VESK_APP); }));
}

TEST_F(FocusApp, ARunThatFollowsAnEndAtOnceSurvivesIt) {
    for (const bool off : {false, true}) {
        // In the second round the app runs only for the peer, so the end of the first run would
        // also be a reason for it to quit.
        if (off) switch_to(InputSwitchPositionOff);
        offer(countdown(600));
        ASSERT_TRUE(front_comes_to("09:58|LEFT"));

        VeskTimerSnapshot snapshot = not_started();
        // Not through offer(), which would let the app finish with the end before the next run
        // arrives.
        vesk_timer_set_snapshot(timer, &snapshot);
        state();  // Or the next offer would replace this one.
        snapshot = countdown(300);
        // Both snapshots may be taken within one millisecond, and this one has to be the later.
        ++snapshot.timestamp_ms;
        offer(snapshot);
        EXPECT_TRUE(front_comes_to("04:56|LEFT"));
    }
}

}  // namespace
}  // namespace test
