/// The timer service among its real neighbours, with a scripted app in place of the screens.
#pragma once

#include <vector>

#include "applications/main/vesk/api/vesk_api.h"
#include "applications/services/vesk_timer/vesk_timer.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "tests/unit/harness/kernel.h"

namespace test {

/// Holds the app's record on a thread of its own, and notes what the timer asks for.
class ScriptedApp {
public:
    ~ScriptedApp() {
        while (!stop_) daxo_delay_ms(1);
        stop_();
    }

    std::string take_calls() { return std::exchange(calls_, ""); }
    const std::string& calls() const { return calls_; }

    std::function<void()> while_showing = [] {};

private:
    /// Made before the app, which runs on it.
    struct Loop {
        daxo::EventLoop loop;
    };

    struct App : Loop, VeskApp {
        explicit App(ScriptedApp& script) : VeskApp(loop), script(script) {}

        void run() {
            script.stop_ = [this] { loop.stop(); };
            open_record();
            loop.run();
            close_record();
        }

        void on_set_config(const VeskAppConfig& config) override {
            script.calls_ += std::string{config.theme_name} + " ";
        }
        void on_show_timer() override { script.while_showing(), script.calls_ += "show "; }
        void on_request_exit() override { script.calls_ += "exit "; }

        ScriptedApp& script;
    };

    std::string calls_;
    std::function<void()> stop_;
    Thread thread_{[this] { App{*this}.run(); }};
};

inline int64_t now_ms() {
    return daxo_hal_rtc_get_timestamp_ms();
}

class TimerFixture : public testing::Test {
protected:
    void start_timer();

    /// Waits until the timer has done all that it was told.
    VeskTimerRunInfo run_info();
    VeskTimerSnapshot snapshot();

    /// The run's events since the last call, such as "Interval Work 0+1200 ".
    std::string take_events();
    /// Those that have come so far, for a case to wait on.
    const std::string& events() const { return events_; }

    void start_run(const VeskTimerConfig& config, bool is_demo = false);
    void offer(const VeskTimerSnapshot& snapshot) { vesk_timer_set_snapshot(timer, &snapshot); }

    /// Sets the RTC of a counting timer, and returns once the timer has told of the change.
    void move_clock(std::chrono::milliseconds by);

    ScriptedApp app;
    VeskTimer* timer = nullptr;
    VeskTimerEventTick tick{};

private:
    void on_event(const VeskTimerEvent& event);

    std::string events_;
    std::optional<daxo::Subscription<VeskTimerEvent>> subscription_;
};

inline constexpr VeskTimerConfig kInfinite{.mode = VeskTimerModeInfinite, .interval = {}};

constexpr VeskTimerConfig simple(uint32_t seconds) {
    return {.mode = VeskTimerModeSimple, .simple = {seconds * 1000}};
}

/// 3 x 20 minutes of work, and 5 of rest between.
constexpr VeskTimerConfig interval(bool autostart) {
    return {.mode = VeskTimerModeInterval, .interval = {1'200'000, 300'000, 3, autostart}};
}

/// A peer's snapshot, with the theme "peer".
VeskTimerSnapshot countdown(uint32_t seconds_left, int64_t timestamp_ms);

}  // namespace test
