#include <gmock/gmock.h>

#include <atomic>
#include <list>

#include "tests/unit/harness/interrupt.h"
#include "tests/unit/harness/kernel.h"

namespace {

using testing::ElementsAre;
using Action = std::function<void()>;

constexpr auto kIn = DaxoEventLoopEventIn;
constexpr auto kEdge = DaxoEventLoopEventFlagEdge;
constexpr auto kOnce = DaxoEventLoopEventFlagOnce;

struct EventLoop : testing::Test {
    static void call(void* action) { (*static_cast<Action*>(action))(); }
    static void on_event(DaxoEventLoopObject*, void* action) { call(action); }

    ~EventLoop() override {
        for (DaxoEventLoopTimer* timer : timers) daxo_event_loop_timer_free(timer);
        for (DaxoSemaphore* semaphore : {a.get(), b.get()}) {
            if (daxo_event_loop_is_subscribed(loop, semaphore)) unsubscribe(semaphore);
        }
    }

    Action* keep(Action action) { return &actions.emplace_back(std::move(action)); }

    void subscribe(DaxoSemaphore* semaphore, DaxoEventLoopEvent event, Action action) {
        daxo_event_loop_subscribe_semaphore(loop, semaphore, event, on_event, keep(action));
    }

    void unsubscribe(DaxoEventLoopObject* object) { daxo_event_loop_unsubscribe(loop, object); }

    DaxoEventLoopTimer* timer(DaxoEventLoopTimerType type, Action action) {
        return timers.emplace_back(daxo_event_loop_timer_alloc(loop, call, type, keep(action)));
    }

    void at(uint32_t time, Action action) {
        daxo_event_loop_timer_start(timer(DaxoEventLoopTimerTypeOnce, action), time);
    }

    Action note(char c) {
        return [=, this] { order += c; };
    }

    Action note_time() {
        return [this] { times.push_back(daxo_get_tick() - start); };
    }

    void run_for(uint32_t ticks) {
        daxo_delay_tick(1);
        start = daxo_get_tick();
        test::Thread stopper([=, this] { daxo_delay_tick(ticks), loop.stop(); },
                             DaxoThreadPriorityHigh);
        loop.run();
    }

    daxo::EventLoop loop;
    daxo::Semaphore a{9};
    daxo::Semaphore b{9};
    std::list<Action> actions;
    std::vector<DaxoEventLoopTimer*> timers;
    std::string order;
    std::vector<uint32_t> times;
    uint32_t start = 0;
};

TEST_F(EventLoop, LevelSubscriptionsTakeTurnsWhileTheirConditionHolds) {
    for (auto* semaphore : {&a, &a, &a, &b, &b}) semaphore->release();
    subscribe(a, kIn, [&] { a.acquire(), order += 'a'; });
    subscribe(b, kIn, [&] { b.acquire(), order += 'b'; });
    run_for(5);
    EXPECT_EQ(order, "ababa");
}

TEST_F(EventLoop, EndlessSubscriptionDoesNotStarveATimer) {
    a.release();
    subscribe(a, kIn, [] {});
    at(2, note_time());
    run_for(4);
    EXPECT_THAT(times, ElementsAre(2));
}

TEST_F(EventLoop, EdgeSubscriptionIsCalledOncePerChange) {
    a.release();
    subscribe(a, kIn | kEdge, note('a'));
    at(1, [&] { a.release(); });
    at(2, [&] { test::in_interrupt([&] { a.release(); }); });
    run_for(5);
    EXPECT_EQ(order, "aa");
}

TEST_F(EventLoop, OnceSubscriptionIsGoneBeforeItsCallAndMayBeRenewed) {
    a.release();
    subscribe(a, kIn | kOnce, [&] {
        EXPECT_FALSE(daxo_event_loop_is_subscribed(loop, a));
        subscribe(a, kIn | kOnce, note('2'));
        order += '1';
    });
    run_for(5);
    EXPECT_EQ(order, "12");
}

TEST_F(EventLoop, CallbackMayFreeItsObjectAndRemoveAWaitingOne) {
    DaxoSemaphore* own = daxo_semaphore_alloc(1, 1);
    b.release();
    subscribe(own, kIn, [&] {
        unsubscribe(own);
        daxo_semaphore_free(own);
        unsubscribe(b);
        order += 'x';
    });
    subscribe(b, kIn, note('b'));
    run_for(5);
    EXPECT_EQ(order, "x");
}

TEST_F(EventLoop, HearsEveryKindOfObject) {
    daxo::Owned<DaxoMessageQueue, daxo_message_queue_free> queue{daxo_message_queue_alloc(1, 1)};
    daxo::Owned<DaxoStreamBuffer, daxo_stream_buffer_free> stream{daxo_stream_buffer_alloc(16, 4)};
    daxo::Owned<DaxoEventFlag, daxo_event_flag_free> flags{daxo_event_flag_alloc()};
    char byte = 0;
    daxo_message_queue_put(queue, &byte, 0);

    Action* noted = keep(note_time());
    daxo_event_loop_subscribe_message_queue(loop, queue, DaxoEventLoopEventOut | kOnce, on_event,
                                            noted);
    daxo_event_loop_subscribe_stream_buffer(loop, stream, kIn | kOnce, on_event, noted);
    daxo_event_loop_subscribe_event_flag(loop, flags, kIn | kOnce, on_event, noted);
    at(1, [&] { daxo_message_queue_get(queue, &byte, 0); });
    at(2, [&] { daxo_stream_buffer_send(stream, "abc", 3, 0); });
    at(3, [&] { daxo_stream_buffer_send(stream, "d", 1, 0); });
    at(4, [&] { test::in_interrupt([&] { daxo_event_flag_set(flags, 1); }); });
    run_for(9);
    EXPECT_THAT(times, ElementsAre(1, 3, 4));
}

TEST_F(EventLoop, StopComesFirstAndLeavesTheRestQueued) {
    subscribe(a, kIn | kEdge, note('a'));
    subscribe(b, kIn | kEdge, note('b'));
    a.release();
    EXPECT_TRUE(daxo_thread_signal(daxo_thread_get_current(), DaxoSignalExit, nullptr));
    EXPECT_FALSE(daxo_thread_signal(daxo_thread_get_current(), DaxoSignalCustom, nullptr));
    loop.run();
    EXPECT_EQ(order, "");
    b.release();
    run_for(2);
    EXPECT_EQ(order, "ab");
}

TEST_F(EventLoop, MayBeFreedWhileAnExitSignalIsOnItsWay) {
    // The tick that wakes the owner falls on another step of the signal from round to round.
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> freed = false;
        test::Thread owner(
            [&] {
                {
                    daxo::EventLoop own_loop;
                    daxo_delay_tick(1);
                }
                freed = true;
            },
            DaxoThreadPriorityHigh);
        for (int step = 0; step < round; ++step) daxo_get_tick();
        while (!freed) daxo_thread_signal(owner, DaxoSignalExit, nullptr);
    }
}

TEST_F(EventLoop, RunsPendingCallbacksInOrderThenAllCustomEventsAtOnce) {
    daxo_event_loop_set_custom_event(loop, 1);
    run_for(2);
    test::in_interrupt([&] { daxo_event_loop_set_custom_event(loop, 4); });
    daxo_event_loop_set_custom_event_callback(
        loop, [](uint32_t bits, void* out) { *static_cast<std::string*>(out) += char('0' + bits); },
        &order);
    daxo_event_loop_pend_callback(loop, call, keep([&] {
                                      daxo_event_loop_pend_callback(loop, call, keep(note('C')));
                                      order += 'A';
                                  }));
    daxo_event_loop_pend_callback(loop, call, keep(note('B')));
    run_for(2);
    EXPECT_EQ(order, "ABC5");
}

TEST_F(EventLoop, PeriodicTimerSkipsWhatItMissedAndKeepsItsPhase) {
    daxo_event_loop_timer_start(timer(DaxoEventLoopTimerTypePeriodic, note_time()), 100);
    at(0, [] { daxo_delay_tick(350); });
    run_for(550);
    EXPECT_THAT(times, ElementsAre(350, 400, 500));
}

TEST_F(EventLoop, TickCatchesUp) {
    daxo_event_loop_tick_set(loop, 100, call, keep(note_time()));
    at(0, [] { daxo_delay_tick(350); });
    run_for(450);
    EXPECT_THAT(times, ElementsAre(350, 350, 350, 400));
}

TEST_F(EventLoop, OnlyTheLastTimerRequestCounts) {
    auto* stopped = timer(DaxoEventLoopTimerTypeOnce, note('s'));
    auto* first = timer(DaxoEventLoopTimerTypeOnce, note('1'));
    auto* second = timer(DaxoEventLoopTimerTypeOnce, note('2'));
    daxo_event_loop_timer_start(stopped, 5);
    daxo_event_loop_timer_stop(second);
    daxo_event_loop_timer_start(first, 5);
    daxo_event_loop_timer_start(second, 5);
    daxo_event_loop_timer_stop(stopped);
    EXPECT_FALSE(daxo_event_loop_timer_is_running(first));
    at(2, [&] { EXPECT_EQ(daxo_event_loop_timer_get_remaining_time(first), 3u); });
    run_for(20);
    EXPECT_EQ(order, "12");
}

TEST_F(EventLoop, OneShotRestartsItself) {
    at(10, [&] { note_time()(), daxo_event_loop_timer_restart(timers[0]); });
    run_for(35);
    EXPECT_THAT(times, ElementsAre(10, 20, 30));
}

TEST_F(EventLoop, DueTimerObeysAStopRequestEvenOneMadeAsTheLoopStopped) {
    at(5, note('x'));
    at(7, note('y'));
    at(9, note('z'));
    subscribe(a, kIn | kEdge, [&] { daxo_delay_tick(5), daxo_event_loop_timer_stop(timers[0]); });
    at(1, [&] { a.release(); });
    at(6, [&] { daxo_event_loop_timer_stop(timers[1]), loop.stop(); });
    loop.run();
    run_for(20);
    EXPECT_EQ(order, "z");
}

TEST_F(EventLoop, DueTimerObeysARestartRequest) {
    at(5, note_time());
    subscribe(a, kIn | kEdge,
              [&] { daxo_delay_tick(5), daxo_event_loop_timer_start(timers[0], 5); });
    at(1, [&] { a.release(); });
    run_for(20);
    EXPECT_THAT(times, ElementsAre(11));
}

TEST_F(EventLoop, StopsOnMisuse) {
    subscribe(a, kIn, [] {});
    EXPECT_DEATH(daxo_semaphore_free(a), "CRASH");
    EXPECT_DEATH(subscribe(a, DaxoEventLoopEventOut, [] {}), "CRASH");
    EXPECT_DEATH(test::Thread([&] { unsubscribe(a); }), "CRASH");

    auto* freed = daxo_event_loop_timer_alloc(loop, call, DaxoEventLoopTimerTypeOnce, nullptr);
    daxo_event_loop_timer_free(freed);
    EXPECT_DEATH(daxo_event_loop_timer_start(freed, 1), "CRASH");
}

}  // namespace
