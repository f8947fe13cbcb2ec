/*
 * Runs an 8-hour countdown in simulated time and reports the tick that strays furthest from its
 * second. The subscription is made before the timer starts, so that the tick for second zero is
 * caught: it sets the origin from which the later ones are measured.
 */
#include "tests/unit/harness/timer.h"

#include "applications/services/vesk_timer/vesk_timer.h"
#include "bench/kernel/figures.h"

namespace {

/// Notes how far behind its second each tick comes, by the kernel's clock.
struct Lateness {
    void on_event(const VeskTimerEvent& event) {
        if (event.type != VeskTimerEventTypeTick) return;
        seconds = event.tick.time_elapsed_s;
        if (seconds == 0) start = daxo_get_tick();
        // The unsigned difference becomes signed before abs, so early ticks count as well: second
        // 10 arriving 9990 ms after the start gives -10, hence 10.
        worst_ms =
            std::max(worst_ms, abs(static_cast<int>(daxo_get_tick() - start - seconds * 1000)));
    }

    uint32_t start = 0;
    uint32_t seconds = 0;
    int worst_ms = 0;
};

TEST(Timer, DoesNotDrift) {
    constexpr uint32_t kRunS = 8 * 3600;
    test::allow_device_time(9h);
    VeskTimer* timer = test::start_timer_service();
    daxo_delay_ms(5000);

    Lateness lateness;
    const daxo::Subscription<VeskTimerEvent> subscription{
        vesk_timer_get_pubsub(timer), daxo::bind<&Lateness::on_event>(&lateness)};
    const VeskTimerPreset preset{
        {}, {.mode = VeskTimerModeSimple, .simple = {kRunS * 1000}}, false};
    vesk_timer_set_preset(timer, VeskTimerProfileIdVesk, &preset);
    vesk_timer_start(timer, VeskTimerProfileIdVesk);
    // The extra half second lets the last tick arrive before the check.
    daxo_delay_ms(kRunS * 1000 + 500);

    ASSERT_EQ(lateness.seconds, kRunS);
    // One period of the poll, and one step of the RTC.
    bench::report("Timer: worst tick of an 8-hour run, off by", lateness.worst_ms, "ms",
                  bench::at_most(33 + 4));
}

}  // namespace
