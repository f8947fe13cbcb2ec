/*
 * Measures when daxo timers fire and what stopping, restarting or freeing them does to callbacks.
 * Each test starts a Ticker's timer, sleeps in the test thread and then compares the ticks logged
 * by the callback, counted from the Ticker's construction.
 */
#include <vector>

#include "tests/unit/harness/kernel.h"

namespace {

struct Ticker {
    explicit Ticker(DaxoTimerType type)
        : timer(daxo_timer_alloc(daxo::thunk<&Ticker::on_expiry>, type, this)) {
        daxo_delay_tick(1);
        start = daxo_get_tick();
    }

    void on_expiry() {
        times.push_back(daxo_get_tick() - start);
        thread_name = daxo_thread_get_name(daxo_thread_get_current_id());
        if (busy_ticks) daxo_delay_tick(busy_ticks);
        // Counts completed callbacks, while times already has an entry once a callback has begun.
        ++finished;
    }

    uint32_t start;
    uint32_t busy_ticks = 0;
    std::vector<uint32_t> times;
    size_t finished = 0;
    const char* thread_name = "";
    // Declared last and so destroyed first: the timer is gone before the members its callback
    // writes to.
    daxo::Owned<DaxoTimer, daxo_timer_free> timer;
};

TEST(Timer, PeriodicKeepsItsRateInTheTimerThreadUntilStopped) {
    Ticker ticker(DaxoTimerTypePeriodic);
    daxo_timer_start(ticker.timer, 100);
    daxo_delay_tick(350);
    daxo_timer_stop(ticker.timer);
    daxo_delay_tick(200);
    EXPECT_EQ(ticker.times, (std::vector<uint32_t>{100, 200, 300}));
    EXPECT_EQ(std::string(ticker.thread_name), "TimersSrv");
}

TEST(Timer, OneShotFiresOnceAfterItsLastStart) {
    Ticker ticker(DaxoTimerTypeOnce);
    daxo_timer_start(ticker.timer, 20);
    daxo_delay_tick(10);
    // Restarting at tick 10 drops the expiry due at 20 and sets a new one at 10 + 30 = 40.
    daxo_timer_start(ticker.timer, 30);
    daxo_delay_tick(100);
    EXPECT_EQ(ticker.times, std::vector<uint32_t>{40});
}

TEST(Timer, FreeWaitsForARunningCallback) {
    Ticker ticker(DaxoTimerTypeOnce);
    ticker.busy_ticks = 20;
    daxo_timer_start(ticker.timer, 1);
    daxo_delay_tick(5);
    ticker.timer.reset();
    EXPECT_EQ(ticker.finished, 1u);
}

TEST(Timer, StaysStoppedAndFreedThoughItHadFallenBehind) {
    for (const bool free : {false, true}) {
        Ticker ticker(DaxoTimerTypePeriodic);
        ticker.busy_ticks = 5;
        daxo_timer_start(ticker.timer, 2);
        // Some 15 periods pass here, with time for only about 6 callbacks of 5 ticks, so expiries
        // are overdue at the stop.
        daxo_delay_tick(30);

        const size_t begun = ticker.times.size();
        free ? ticker.timer.reset() : void(daxo_timer_stop(ticker.timer));
        daxo_delay_tick(50);
        EXPECT_EQ(ticker.times.size(), begun);
    }
}

}  // namespace
