#include "applications/services/matter/matter.h"
#include "sim/device.h"
#include "tests/unit/applications/services/vesk_timer/timer_fixture.h"

namespace {

using namespace test;

struct TimerHooks : TimerFixture {
    void SetUp() override {
        start_timer();
        MatterCommissioningInfo info;
        ASSERT_TRUE(wait_until([&] { return controller.setup().has_value(); }));
        ASSERT_EQ(matter_enable_commissioning(daxo::Record<Matter>{RECORD_MATTER}, &info),
                  MatterStatusOk);
        ASSERT_TRUE(controller.commission(info.manual_code));
        ASSERT_TRUE(wait_until([&] { return controller.fabrics() == 1; }));
    }

    /// What the app was asked, the switch and the lights.
    std::string outcome() const {
        const auto [red, green, blue] = device().radio.status_lights.color();
        const char* lights = red + green + blue == 0 ? "dark" : red > green ? "red" : "green";
        return app.calls() + (controller.is_on() ? "on " : "off ") + lights;
    }

    /// Waits for the outcome `expected`, and holds it a while, so that a move that should not come
    /// has its time to show too.
    testing::AssertionResult settles_at(std::string_view expected) {
        const bool reached = wait_until([&] { return outcome() == expected; });
        if (reached) daxo_delay_ms(600);
        const std::string seen = outcome();
        app.take_calls();
        if (seen == expected) return testing::AssertionSuccess();
        return testing::AssertionFailure() << (reached ? "came to \"" : "never came to \"")
                                           << expected << "\", then \"" << seen << "\"";
    }

    testing::AssertionResult settles_at(bool switched_on, std::string_view expected) {
        if (!controller.set_switch(switched_on)) return testing::AssertionFailure() << "no switch";
        return settles_at(expected);
    }

    sim::MatterChannel& controller = device().radio.matter;
};

TEST_F(TimerHooks, TheSwitchStartsSkipsAndStopsARun) {
    EXPECT_TRUE(settles_at(true, "vesk show on red"));
    EXPECT_EQ(take_events(), "Interval Work 0+1200 ");

    // A rest that waits begins, and the switch goes back.
    move_clock(21min);
    EXPECT_TRUE(settles_at("off dark"));
    EXPECT_TRUE(settles_at(true, "vesk show off green"));

    // A rest that counts is skipped, and so is one that was paused.
    EXPECT_TRUE(settles_at(true, "on red"));
    vesk_timer_skip(timer);
    daxo_delay_ms(1500);
    vesk_timer_toggle(timer);
    EXPECT_TRUE(settles_at("off dark"));
    EXPECT_TRUE(settles_at(true, "on red"));
    EXPECT_EQ(run_info().current_interval_idx, 4);

    // Paused work is resumed.
    daxo_delay_ms(1500);
    vesk_timer_toggle(timer);
    EXPECT_TRUE(settles_at("off dark"));
    EXPECT_TRUE(settles_at(true, "on red"));

    EXPECT_TRUE(settles_at(false, "exit off dark"));
    EXPECT_EQ(run_info().state, VeskTimerStateIdle);
}

TEST_F(TimerHooks, TheTimersOwnMovesOfTheSwitchDoNotStopIt) {
    start_run(interval(true));
    EXPECT_TRUE(settles_at("on red"));
    move_clock(1h);
    EXPECT_TRUE(settles_at("on red"));
    EXPECT_EQ(run_info().current_interval_idx, 4);

    // A controller that switches in the midst of such moves is heard all the same.
    vesk_timer_toggle(timer);
    vesk_timer_toggle(timer);
    daxo_delay_ms(200);
    EXPECT_TRUE(settles_at(false, "exit off dark"));
}

TEST_F(TimerHooks, ARunWithoutSmartHomeLeavesTheSwitchAloneButObeysIt) {
    VeskTimerSnapshot quiet = countdown(600, now_ms());
    quiet.app_config.is_smart_home_enabled = false;
    offer(quiet);
    EXPECT_TRUE(settles_at("peer show off red"));
    EXPECT_TRUE(settles_at(true, "on red"));
    EXPECT_TRUE(settles_at(false, "exit off dark"));
}

TEST_F(TimerHooks, AReportHandedToTheTimerActsAsTheSwitchWould) {
    start_run(interval(true));
    EXPECT_TRUE(settles_at("on red"));
    vesk_timer_handle_matter(timer, MatterSwitchStateOn);
    EXPECT_TRUE(settles_at("on red"));
    EXPECT_EQ(run_info().state, VeskTimerStateWork);

    vesk_timer_handle_matter(timer, MatterSwitchStateOff);
    EXPECT_TRUE(settles_at("exit on dark"));
    EXPECT_EQ(run_info().state, VeskTimerStateIdle);
}

}  // namespace
