/*
 * Runs daxo threads in the test kernel and checks their state reports, application ids, flags and
 * suspension, and that a service thread may not return. Bodies and callbacks given as plain
 * function pointers cannot capture, so they report through a context pointer or static variables.
 * Several results rest on exact ticks, or on a high-priority thread running as soon as it is
 * started.
 */
#include "tests/unit/harness/interrupt.h"
#include "tests/unit/harness/kernel.h"

namespace {

const char* current_name() {
    return daxo_thread_get_name(daxo_thread_get_current_id());
}

TEST(Thread, ReportsEachStateWhereItHappensAndCanRunAgain) {
    const size_t free_before = memmgr_get_free_heap();
    {
        std::string states;
        DaxoThread* thread = daxo_thread_alloc_ex(
            "Worker", 2048, [](void*) -> int32_t { return -7; }, nullptr);
        daxo_thread_set_state_context(thread, &states);
        // Each entry is the state's digit and the name of the thread that runs the callback. State
        // 2 is thus reported in Test, 3 and 1 in the worker itself, and 0 in Init.
        daxo_thread_set_state_callback(
            thread, [](DaxoThread* self, DaxoThreadState state, void* log) {
                EXPECT_EQ(daxo_thread_get_state(self), state);
                *static_cast<std::string*>(log) +=
                    char('0' + state) + std::string(current_name()) + " ";
            });

        for (int run = 0; run < 2; ++run) {
            states.clear();
            daxo_thread_start(thread);
            EXPECT_TRUE(daxo_thread_join(thread));
            EXPECT_EQ(states, "2Test 3Worker 1Worker 0Init ");
            EXPECT_EQ(daxo_thread_get_return_code(thread), -7);
        }
        daxo_thread_free(thread);
    }
    EXPECT_EQ(memmgr_get_free_heap(), free_before);
}

TEST(Thread, InheritsItsCreatorsApplicationId) {
    static std::string seen;
    static constexpr auto start_child = [](void*) {
        const auto body = [](void*) -> int32_t {
            seen += daxo_thread_get_appid(daxo_thread_get_current_id()) + std::string(" ");
            return 0;
        };
        daxo::start_detached("Child", 2048, body, nullptr, DaxoThreadPriorityHigh);
    };
    // The third argument is the application id that the child takes over. The timer's callback
    // below has none to pass on, so its child reads "unknown".
    test::Thread([] { start_child(nullptr); }, DaxoThreadPriorityNormal, "storage");

    DaxoTimer* timer = daxo_timer_alloc(start_child, DaxoTimerTypeOnce, nullptr);
    daxo_timer_start(timer, 1);
    daxo_delay_tick(5);
    daxo_timer_free(timer);
    EXPECT_EQ(seen, "storage unknown ");
}

TEST(Thread, FlagsWaitForAnyOrAll) {
    const DaxoThreadId self = daxo_thread_get_current_id();
    EXPECT_EQ(daxo_thread_flags_wait(1, DaxoFlagWaitAny, 0), DaxoFlagErrorResource);
    EXPECT_EQ(daxo_thread_flags_set(self, 1u << 31), DaxoFlagErrorParameter);
    test::in_interrupt([] { EXPECT_EQ(daxo_thread_flags_wait(1, 0, 0), DaxoFlagErrorISR); });

    daxo_delay_tick(1);
    const uint32_t start = daxo_get_tick();
    test::Thread setter([=] {
        for (uint32_t flags : {1, 8, 8, 2 | 4}) {
            daxo_delay_tick(10);
            daxo_thread_flags_set(self, flags);
        }
    });
    // Neither other flags nor half of these shorten the wait, and a timeout takes nothing.
    EXPECT_EQ(daxo_thread_flags_wait(1 | 2, DaxoFlagWaitAll, 35), DaxoFlagErrorTimeout);
    EXPECT_EQ(daxo_get_tick() - start, 35u);
    // Flags 1, 8 and 8 came at ticks 10, 20 and 30, and 2 | 4 at 40 completes the pair. The result
    // is everything pending, 15, of which 3 is cleared and 12 stays.
    EXPECT_EQ(daxo_thread_flags_wait(1 | 2, DaxoFlagWaitAll, 100), 15u);

    EXPECT_EQ(daxo_thread_flags_wait(4, DaxoFlagNoClear, 0), 12u);
    EXPECT_EQ(daxo_thread_flags_wait(4, DaxoFlagWaitAny, 0), 12u);
    EXPECT_EQ(daxo_thread_flags_wait(4, DaxoFlagWaitAny, 0), DaxoFlagErrorResource);
}

TEST(Thread, FlagsAndEventLoopDoNotTakeEachOthersWakeUps) {
    daxo::EventLoop loop;
    test::Thread other([&, self = daxo_thread_get_current_id()] {
        daxo_delay_tick(2);
        loop.stop();
        daxo_delay_tick(2);
        daxo_thread_flags_set(self, 4);
    });
    // The stop at tick 2 must not end this wait, and it must stay pending so that run() below
    // returns.
    EXPECT_EQ(daxo_thread_flags_wait(0xFF, DaxoFlagWaitAny, 100), 4u);
    loop.run();
}

TEST(Thread, SuspendedThreadStaysSoThoughItsFlagsCome) {
    static DaxoThreadId id;
    static int steps;
    const auto body = [](void* suspends_itself) -> int32_t {
        id = daxo_thread_get_current_id();
        if (suspends_itself) daxo_thread_suspend(id);
        daxo_thread_flags_wait(1, DaxoFlagWaitAny, DaxoWaitForever);
        return ++steps;
    };
    // Being of high priority, the body has stored id and suspended itself before the next line
    // uses id.
    daxo::start_detached("Self", 1024, body, &steps, DaxoThreadPriorityHigh);
    daxo_thread_flags_set(id, 1);
    daxo::start_detached("Other", 1024, body, nullptr, DaxoThreadPriorityHigh);
    daxo_thread_suspend(id);
    daxo_thread_flags_set(id, 1);
    EXPECT_EQ(steps, 0);
}

TEST(Thread, ServiceMustNotReturn) {
    const auto body = [](void*) -> int32_t { return 0; };
    DaxoThread* service = daxo_thread_alloc_service("Quitter", 1024, body, nullptr);
    // The delay lets the service run and return within the statement. The extra parentheses keep
    // the comma from splitting the macro's arguments.
    EXPECT_DEATH((daxo_thread_start(service), daxo_delay_tick(5)),
                 "\\[Quitter\\] Service threads MUST NOT return");
}

}  // namespace
