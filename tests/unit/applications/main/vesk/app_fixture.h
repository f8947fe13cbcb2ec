/// The whole device with the focus app on its displays, handled as its owner and its peers would.
#pragma once

#include "applications/services/gui/gui.h"
#include "applications/services/input/input.h"
#include "applications/services/vesk_timer/vesk_timer.h"
#include "tests/unit/harness/kernel.h"

namespace test {

class FocusApp : public testing::Test {
protected:
    void SetUp() override;

    /// Each of these returns once the threads that take on what it sets off have nothing left to
    /// run. What waits for a timer, as a scene's animation or the timer's poll of the clock, may
    /// still be on its way: a case waits for what it looks at.
    void press(InputKey key, int times = 1);
    void offer(const VeskTimerSnapshot& snapshot);
    void pass(std::chrono::milliseconds time);  ///< By setting the RTC.

    static void set_rtc_by(std::chrono::milliseconds time);
    static void settle();
    static void move_switch(InputSwitchPosition position);
    /// To a position other than the present one, and returns once the app has ended, or started
    /// again for it.
    void switch_to(InputSwitchPosition position);

    /// The texts that are not hidden, joined by '|'.
    std::string front() { return texts(GuiDisplayIdFront); }
    std::string back() { return texts(GuiDisplayIdBack); }
    testing::AssertionResult front_comes_to(const std::string& text);
    testing::AssertionResult back_comes_to(const std::string& text);
    bool is_at_start() { return back() == "Start|Setup"; }

    VeskTimerPreset preset(VeskTimerProfileId id = VeskTimerProfileIdVesk);
    VeskTimerState state();
    VeskTimerSnapshotType snapshot_type();

    /// Stores the configuration, and presses Start until its first phase counts.
    void start_run(const VeskTimerConfig& config, const char* theme = "vesk");

    /// A peer's, taken now.
    static VeskTimerSnapshot countdown(uint32_t left_s, const char* theme = "vesk");
    static VeskTimerSnapshot not_started();

    VeskTimer* timer = nullptr;
    Input* input = nullptr;
    Gui* gui = nullptr;

private:
    std::string texts(GuiDisplayId display);
};

}  // namespace test
