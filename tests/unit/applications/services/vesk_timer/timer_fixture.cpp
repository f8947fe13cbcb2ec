/*
 * Runs the timer service for the test cases and turns its events into one line of text, with a
 * space after each. The service calls on_event, which appends to that text; a case reads it after
 * run_info has waited for the timer to catch up. start_timer has to come first, since the other
 * methods of the fixture use the timer it sets.
 */
#include "tests/unit/applications/services/vesk_timer/timer_fixture.h"

#include "tests/unit/harness/timer.h"

namespace test {

void TimerFixture::start_timer() {
    timer = start_timer_service();
    subscription_.emplace(vesk_timer_get_pubsub(timer), daxo::bind<&TimerFixture::on_event>(this));
}

VeskTimerRunInfo TimerFixture::run_info() {
    VeskTimerRunInfo info;
    vesk_timer_get_run_info(timer, &info);
    return info;
}

VeskTimerSnapshot TimerFixture::snapshot() {
    VeskTimerSnapshot snapshot;
    vesk_timer_get_snapshot(timer, &snapshot);
    return snapshot;
}

std::string TimerFixture::take_events() {
    // Serves only as a wait: without it, events of the last command could still be on their way
    // and would turn up in the next take.
    run_info();
    return std::exchange(events_, "");
}

void TimerFixture::start_run(const VeskTimerConfig& config, bool is_demo) {
    const VeskTimerPreset preset{{"vesk", true, false}, config, is_demo};
    vesk_timer_stop(timer);
    vesk_timer_set_preset(timer, VeskTimerProfileIdVesk, &preset);
    // Drops what the stop and the new preset caused, so that only the start's events are left for
    // the case.
    take_events();
    vesk_timer_start(timer, VeskTimerProfileIdVesk);
    run_info();
}

void TimerFixture::move_clock(std::chrono::milliseconds by) {
    const DateTimeMs time = datetime_timestamp_ms_to_datetime(now_ms() + by.count());
    // Counted before the clock is set, as a quick tick would otherwise be included and the wait
    // would miss it.
    const size_t told = events_.size();
    ASSERT_TRUE(daxo_hal_rtc_set_datetime(&time));
    // A jump of a second or more gives a tick or a new phase at the next poll.
    ASSERT_TRUE(wait_until([&] { return events_.size() > told; })) << "the timer missed the jump";
}

void TimerFixture::on_event(const VeskTimerEvent& event) {
    switch (event.type) {
    case VeskTimerEventTypeTick:
        // Kept as numbers too, for cases that compare times with a tolerance.
        tick = event.tick;
        events_ +=
            std::to_string(tick.time_elapsed_s) + "+" + std::to_string(tick.time_remaining_s);
        break;
    case VeskTimerEventTypeModeChanged:
        events_ += vesk_timer_get_mode_names()[event.mode_changed.mode];
        break;
    case VeskTimerEventTypeStateChanged:
        // The state is the index, and at() throws on one outside the three names.
        events_ += std::array{"Idle", "Work", "Rest"}.at(event.state_changed.state);
        break;
    case VeskTimerEventTypeIntervalEnded:
        events_ += event.interval_ended.is_forced ? "skipped" : "ended";
        break;
    case VeskTimerEventTypePaused: events_ += event.paused.is_paused ? "paused" : "resumed"; break;
    // Returns instead of breaking, so that an event without a text adds no lone space.
    default: return;
    }
    events_ += " ";
}

VeskTimerSnapshot countdown(uint32_t seconds_left, int64_t timestamp_ms) {
    return {.type = VeskTimerSnapshotTypeSimple,
            .simple = {{"01234567-89ab-cdef-0123-456789abcdef", false}, seconds_left * 1000},
            .app_config = {"peer", true, false},
            .timestamp_ms = timestamp_ms};
}

}  // namespace test
