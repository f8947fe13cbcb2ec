/*
 * Drives the timer service through its settings files, its saved run and the snapshots it is
 * offered, and checks which version wins by timestamp and what lasts over a restart. Cases that
 * need files in place write them between start_storage and start_timer, since the start is what
 * reads them. Events gather in the fixture and the app's calls in the scripted app. Taking them
 * empties the store, so an expectation covers only what came since the last take.
 */
#include <gmock/gmock.h>

#include "lib/toolbox/json.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"
#include "tests/unit/applications/services/vesk_timer/timer_fixture.h"
#include "tests/unit/harness/json_files.h"

namespace {

using namespace test;
using testing::HasSubstr;

const std::string kFolder = "/ext/apps_data/vesk_timer/";

struct TimerStores : TimerFixture {
    VeskTimerProfile profile(VeskTimerProfileId id = VeskTimerProfileIdVesk) {
        VeskTimerProfile profile;
        vesk_timer_get_profile(timer, id, &profile);
        return profile;
    }

    /// Offers `snapshot`, and returns the events and the app's calls that follow once the app has
    /// been asked for `last_call`. While the timer waits for the app it answers out of turn, so
    /// only the app's calls tell that it is done. A refused snapshot asks nothing: then the time
    /// lets a wrong call show.
    std::string offered(const VeskTimerSnapshot& snapshot, std::string_view last_call = "") {
        // Events and calls still untaken from earlier steps would be returned too, so a case takes
        // them first where it matters.
        offer(snapshot);
        if (last_call.empty()) {
            daxo_delay_ms(100);
        } else {
            EXPECT_TRUE(wait_until([&] { return app.calls().ends_with(last_call); }))
                << "the app was asked only " << app.calls();
        }
        // The events stand before the app's calls in the text, whatever their order in time.
        return take_events() + app.take_calls();
    }

    /// Waits until the saved run holds `text`.
    static testing::AssertionResult saved_state_holds(const std::string& text) {
        // Reads the file afresh at each poll, as the save may come some time after the change.
        const auto saved = [] { return read_json(kFolder + "state.json"); };
        if (wait_until([&] { return saved().find(text) != std::string::npos; })) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the saved run is " << saved();
    }
};

// The same text serves as input and as the expected output of a whole file, so the order of the
// keys has to match what the service writes.
std::string settings_file(const std::string& theme, const std::string& timer_config) {
    return "{'version':1,'values':{'profile':{'app_config':{'theme_name':'" + theme +
           "','is_smart_home_enabled':true,'is_show_work_only_enabled':true},'timer_config':" +
           timer_config +
           ",'metadata':{'sort_order':-1,'title':'ZEN','id':'00000000-0000-0000-0000-000000000001'"
           "},'timestamp_ms':'0'},'is_demo_mode_enabled':false}}";
}

TEST_F(TimerStores, AProfileFileNeedsCyclesButNoTheme) {
    // The files must exist before the timer starts, or it would start from its defaults.
    start_storage();
    write_json(kFolder + "settings_vesk.json", settings_file("", "{'type':'INFINITE'}"));
    write_json(
        kFolder + "settings_custom.json",
        settings_file("tea", "{'type':'INTERVAL','interval_work_ms':300000,'interval_rest_ms':"
                             "300000,'interval_work_cycles_count':0,'is_autostart_enabled':true}"));
    start_timer();
    EXPECT_EQ(profile().timer_config.mode, VeskTimerModeInfinite);
    // The 0 cycles cost the custom file all its contents, not just the count: the theme "tea"
    // gives way to "keep_out", and the interval to INFINITE.
    EXPECT_EQ(read_json(kFolder + "settings_custom.json"),
              settings_file("keep_out", "{'type':'INFINITE'}"));
    EXPECT_EQ(app.take_calls(), "");
}

TEST_F(TimerStores, OnlyANewerValidProfileIsStored) {
    start_timer();
    // An offer starts from the profile now stored and changes three fields, so nothing else can be
    // the reason for a refusal. It returns the title read back, which after a refusal is still the
    // old one.
    const auto offer_title = [&](const char* title, int64_t timestamp_ms, uint32_t cycles = 3) {
        VeskTimerProfile offered = profile();
        strcpy(offered.metadata.title, title);
        offered.timestamp_ms = timestamp_ms;
        offered.timer_config.interval.cycles_count = cycles;
        vesk_timer_set_profile(timer, VeskTimerProfileIdVesk, &offered);
        return std::string{profile().metadata.title};
    };
    EXPECT_EQ(offer_title("newer", 100), "newer");
    EXPECT_EQ(offer_title("same", 100), "newer");
    EXPECT_EQ(offer_title("older", 99), "newer");
    // 101 is newer than the stored 100, so the single cycle alone gets this one refused.
    EXPECT_EQ(offer_title("invalid", 101, 1), "newer");
    EXPECT_EQ(offer_title("future", now_ms() + 3'600'000), "future");
    // A date an hour ahead is stored as about the present, so that it does not shut out the
    // changes made in the next hour.
    EXPECT_NEAR(profile().timestamp_ms, now_ms(), 500);
    EXPECT_THAT(read_json(kFolder + "settings_vesk.json"), HasSubstr("'title':'future'"));
}

TEST_F(TimerStores, ARunGoesOnAfterARestart) {
    start_timer();
    start_run(simple(600));
    move_clock(4min);
    // The block runs after the reset, so it has to be handed over before the reset is asked for
    // below.
    after_reset([] {
        // The objects of this case belong to the time before the reset, so a new fixture with its
        // own app and timer is made by hand. Its TestBody holds the checks because testing::Test
        // leaves that method abstract.
        struct Restarted : TimerStores {
            void TestBody() override {
                start_timer();
                // The tick starts as zeros, so a remaining time of 0 means that no tick has come
                // yet.
                ASSERT_TRUE(wait_until([&] {
                    return app.calls() == "vesk show " && tick.time_remaining_s &&
                           tick.time_remaining_s < 600;
                })) << app.calls();
                app.take_calls();
                // The timestamp tells when the run was last changed, so the time gone since then
                // must be missing from the 600 s: after 240 s, about 360 s remain.
                const int64_t passed_s = (now_ms() - snapshot().timestamp_ms) / 1000;
                EXPECT_GE(passed_s, 240);
                EXPECT_NEAR(tick.time_remaining_s, 600 - passed_s, 1);
            }
        };
        Restarted{}.TestBody();
    });
    daxo_hal_power_reset();
}

TEST_F(TimerStores, CatchingUpAtStartSurvivesTheSwitchsLateReports) {
    start_storage();
    // Thirty cycles of 1'502'000 ms have passed, which is 2'000 ms more than the 1'200'000 of work
    // and 300'000 of rest in one. With two intervals to a cycle, the run should be at index 60,
    // 100 s into work.
    VeskTimerSnapshot saved = countdown(0, now_ms() - 30 * 1'502'000 - 100'000);
    saved.type = VeskTimerSnapshotTypeInterval;
    saved.interval.state = {0, 1'200'000, 1'200'000};
    saved.interval.config = interval(true).interval;
    // The 3 cycles that interval() gives would have ended long before the thirtieth.
    saved.interval.config.cycles_count = 35;
    const std::string text = JsonText{vesk_timer_snapshot_serialize(&saved)}.get();
    write_file(kFolder + "state.json", R"({"version":1,"values":{"snapshot":)" + text + "}}");

    start_timer();
    const auto caught_up = [&] {
        const VeskTimerRunInfo info = run_info();
        return info.state == VeskTimerStateWork && info.current_interval_idx == 60;
    };
    ASSERT_TRUE(wait_until(caught_up));
    daxo_delay_ms(5000);  // The switch's reports of the start come meanwhile.
    // Those 5 s are far from the end of a 20 minute interval, so a change of state or index could
    // only come from outside the countdown.
    EXPECT_EQ(run_info().state, VeskTimerStateWork);
    EXPECT_EQ(run_info().current_interval_idx, 60);
}

TEST_F(TimerStores, OnlyANewerSnapshotReplacesTheRun) {
    start_timer();
    start_run(kInfinite);
    // Drops the events of the start, so that the refused offers below can be expected to give an
    // empty text.
    take_events();
    const int64_t own_ms = snapshot().timestamp_ms;
    // One millisecond decides: an older and an equally old snapshot are refused, and the next one
    // up is taken.
    EXPECT_EQ(offered(countdown(60, own_ms - 1)), "");
    EXPECT_EQ(offered(countdown(60, own_ms)), "");
    EXPECT_EQ(offered(countdown(60, own_ms + 1), "show "), "Simple 0+60 Work resumed peer show ");

    VeskTimerSnapshot rest = countdown(0, own_ms + 2);
    rest.type = VeskTimerSnapshotTypeInterval;
    rest.interval.common.is_paused = true;
    // Even indexes are work and odd ones rest, so index 3 is a rest. Of its 300 s, 100 are left,
    // which the tick tells as 200+100.
    rest.interval.state = {3, 300'000, 100'000};
    rest.interval.config = interval(false).interval;
    EXPECT_EQ(offered(rest, "show "), "Interval 200+100 Rest paused peer show ");

    // A snapshot of zeros but for its date ends the run, and the app is asked to leave.
    VeskTimerSnapshot over{};
    over.timestamp_ms = own_ms + 3;
    EXPECT_EQ(offered(over, "exit "), "Idle exit ");
    // With no run there is nothing to pause, so the toggle must stay without effect.
    vesk_timer_toggle(timer);
    EXPECT_EQ(take_events() + app.take_calls(), "");
}

TEST_F(TimerStores, AStopIsSavedThoughTheRunWasDatedAhead) {
    start_timer();
    EXPECT_EQ(offered(countdown(600, now_ms() + 50'000), "show "),
              "Simple 0+600 Work resumed peer show ");
    // The run dated 50 s ahead has to be on disk first, or the stop would have no newer date to
    // win against.
    EXPECT_TRUE(saved_state_holds("'SIMPLE'"));
    vesk_timer_stop(timer);
    EXPECT_TRUE(saved_state_holds("'NOT_STARTED'"));
}

TEST_F(TimerStores, ABurstIsPublishedAtItsStartAndAfterItsEnd) {
    start_timer();
    start_run(simple(600));
    // Lets the start's own snapshot go out, so that the first change below opens a new burst.
    daxo_delay_ms(300);

    std::vector<uint32_t> published;
    // The list comes through the context pointer, as the function captures nothing. It is declared
    // before the subscription and so outlives it.
    const auto note = [](const VeskTimerEvent& event, void* list) {
        if (event.type != VeskTimerEventTypeSnapshotCreated) return;
        const uint32_t left_ms = event.snapshot_created.snapshot.simple.time_left_ms;
        static_cast<std::vector<uint32_t>*>(list)->push_back(left_ms / 60'000);
    };
    const daxo::Subscription<VeskTimerEvent> subscription{vesk_timer_get_pubsub(timer),
                                                          {note, &published}};
    for (int change = 0; change < 3; ++change) {
        vesk_timer_add_time(timer, 5);
        daxo_delay_ms(200);
    }
    // The run goes from 10 minutes to 15, 20 and 25, with the last change 200 ms ago. Only the
    // first has been published.
    EXPECT_THAT(published, testing::ElementsAre(15));
    daxo_delay_ms(100);
    // About 300 ms after the last change its state follows, and the 20 in between is left out.
    EXPECT_THAT(published, testing::ElementsAre(15, 25));
    vesk_timer_add_time(timer, 5);
    daxo_delay_ms(1000);
    // A single change is published at once and not a second time when its burst ends.
    EXPECT_THAT(published, testing::ElementsAre(15, 25, 30));
}

TEST_F(TimerStores, WhileItWaitsForTheAppItAnswersAndKeepsTheRestForLater) {
    start_timer();
    const int64_t start_ms = now_ms() + 10'000;
    // Runs on the app's thread while the timer waits for on_show_timer to return. The calls below
    // would hang here if the timer did not answer meanwhile.
    app.while_showing = [&] {
        // The second show is for the snapshot with 77 s. Without this check it would make all the
        // offers again.
        if (snapshot().timestamp_ms != start_ms) return;
        vesk_timer_add_time(timer, 5);
        for (int offset = 0; offset < 1000; ++offset) {
            // The dates climb from start_ms + 600 to start_ms + 1000 at offset 400, then fall
            // again. So the one with 77 s is the newest, though neither the first nor the last to
            // come.
            offer(countdown(offset == 400 ? 77 : 1, start_ms + 1000 - abs(offset - 400)));
        }
        vesk_timer_toggle(timer);
        EXPECT_EQ(run_info().config.mode, VeskTimerModeSimple);
    };
    offer(countdown(600, start_ms));
    // The toggle comes last, once the timer is done with the app.
    ASSERT_TRUE(wait_until([&] { return events().ends_with("paused "); })) << events();
    // A thousand offers lead to one more show, not to a thousand.
    EXPECT_EQ(app.take_calls(), "peer show peer show ");
    // The dots stand for the plus signs, which a regular expression would take as operators. 0+900
    // is 600 s and the 5 added minutes.
    EXPECT_THAT(take_events(), testing::MatchesRegex("Simple 0.600 Work resumed .*0.900 .*"
                                                     "Simple 0.77 Work resumed .*paused "));
}

}  // namespace
