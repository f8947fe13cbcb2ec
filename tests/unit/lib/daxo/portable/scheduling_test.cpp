// The cases of this folder also run as Cortex-M33 code, with the little of GoogleTest that
// tests/cortex/gtest/gtest.h has.
#include <cerrno>

#include "lib/daxo/core/task.h"
#include "tests/unit/harness/interrupt.h"
#include "tests/unit/harness/kernel.h"

namespace {

// The high thread runs inside its constructor. The low one has to wait until the creator blocks,
// which happens at the end of the scope, where the threads are joined.
TEST(Scheduling, NewThreadRunsFirstOnlyWithAHigherPriority) {
    std::string order;
    {
        test::Thread low([&] { order += "low "; }, DaxoThreadPriorityLow);
        test::Thread high([&] { order += "high "; }, DaxoThreadPriorityHigh);
        order += "creator ";
    }
    EXPECT_EQ(order, "high creator low ");
}

TEST(Scheduling, InterruptWakesAThreadBeforeTheInterruptedOneGoesOn) {
    std::string order;
    daxo::Semaphore semaphore;
    test::Thread waiter(
        [&] {
            semaphore.acquire();
            order += "semaphore ";
            daxo_thread_flags_wait(1, DaxoFlagWaitAny, DaxoWaitForever);
            order += "flag ";
        },
        DaxoThreadPriorityHigh);

    // The release makes the waiter ready, but the handler finishes first. The waiter then runs
    // before the test's thread continues.
    test::in_interrupt([&] {
        semaphore.release();
        order += "interrupt ";
    });
    order += "interrupted ";
    test::in_interrupt([&] { daxo_thread_flags_set(waiter, 1); });
    EXPECT_EQ(order, "interrupt semaphore interrupted flag ");
}

TEST(Scheduling, MasksHoldAnInterruptBack) {
    int calls = 0;
    test::Interrupt interrupt([&] { ++calls; });
    {
        daxo::CriticalSection outer;
        { daxo::CriticalSection inner; }
        interrupt.raise();
        EXPECT_EQ(calls, 0);
    }
    EXPECT_EQ(calls, 1);

    cpu_mask_interrupts();
    interrupt.raise();
    { daxo::CriticalSection critical; }
    EXPECT_TRUE(daxo_kernel_is_irq_or_masked());
    EXPECT_EQ(calls, 1);
    cpu_unmask_interrupts();
    EXPECT_EQ(calls, 2);
}

TEST(Scheduling, CriticalSectionLetsTheMostUrgentInterruptThrough) {
    bool called = false;
    // This priority lies above the level that a critical section masks, so such a handler may run
    // in the middle of one.
    test::Interrupt interrupt([&] { called = true; }, DaxoHalInterruptPriorityKamiSama);
    daxo::CriticalSection critical;
    interrupt.raise();
    EXPECT_TRUE(called);
}

TEST(Scheduling, SwitchLockHoldsThreadsBackButLetsInterruptsRun) {
    std::string order;
    daxo::Semaphore semaphore;
    test::Thread waiter(
        [&] {
            semaphore.acquire();
            order += "thread ";
        },
        DaxoThreadPriorityHigh);
    test::Interrupt interrupt(
        [&] {
            semaphore.release();
            order += "interrupt ";
        },
        DaxoHalInterruptPriorityLowest);
    {
        daxo::SwitchLock outer;
        { daxo::SwitchLock inner; }
        // The handler runs despite having the lowest priority, so the lock masks nothing. The
        // thread it wakes is held back until the outer lock ends.
        interrupt.raise();
        order += "locked ";
    }
    order += "unlocked ";
    EXPECT_EQ(order, "interrupt locked thread unlocked ");

    // Within a critical section it keeps the mask that holds the interrupt back.
    {
        daxo::CriticalSection critical;
        { daxo::SwitchLock lock; }
        // Stays pending until the critical section ends, so "masked" is written before
        // "interrupt".
        interrupt.raise();
        order += "masked ";
    }
    EXPECT_EQ(order, "interrupt locked thread unlocked masked interrupt ");
}

TEST(Scheduling, BusyThreadsShareTheProcessorAndKeepTheirRegisters) {
    const uint32_t end = daxo_get_tick() + 20;
    const float* last_runner = nullptr;
    int turns = 0;
    // Keeps a running sum, errno and a counter while the other thread does the same with other
    // numbers, so a register or errno mixed up in a switch breaks a comparison at the end.
    const auto work = [&](float step) {
        errno = static_cast<int>(step);
        float sum = 0;
        uint32_t count = 0;
        for (; daxo_get_tick() < end; ++count) {
            sum += step;
            // Each thread has its own step, whose address tells which of them ran last. A change
            // of address counts as a turn.
            if (std::exchange(last_runner, &step) != &step) ++turns;
        }
        EXPECT_EQ(sum, step * static_cast<float>(count));
        EXPECT_EQ(errno, static_cast<int>(step));
    };
    {
        test::Thread first([&] { work(1); }, DaxoThreadPriorityLow);
        test::Thread second([&] { work(4); }, DaxoThreadPriorityLow);
    }
    EXPECT_GE(turns, 15);
}

TEST(Scheduling, DelaysSleepOneTickMoreAndSpinWhenMasked) {
    daxo_delay_tick(1);
    const uint32_t start = daxo_get_tick();
    daxo_delay_ms(0);
    EXPECT_EQ(daxo_get_tick(), start);
    // Sleeps for two ticks, as a single one could end almost at once when the call comes late in a
    // tick.
    daxo_delay_ms(1);
    EXPECT_EQ(daxo_get_tick(), start + 2);
    // Spins for 3.5 ms from the start of tick 2, so it ends halfway through tick 5.
    daxo_delay_us(3500);
    EXPECT_EQ(daxo_get_tick(), start + 5);
    EXPECT_EQ(daxo_get_uptime_ms(), start + 5);

    test::in_interrupt([] { daxo_delay_ms(3); });
    EXPECT_EQ(daxo_get_tick(), start + 6);  // The core remembers one tick, not three.
    // A delay in ticks needs a thread that can sleep, so in an interrupt it fails instead of
    // spinning.
    EXPECT_DEATH(test::in_interrupt([] { daxo_delay_tick(1); }), "ISR LPTIM1.*daxo_check failed");
}

}  // namespace
