#include <ctime>

#include "bench/kernel/figures.h"

namespace {

/// The least processor time that one of several runs took, in microseconds for each of its steps.
double microseconds_per_step(const std::function<void()>& step) {
    constexpr int kSteps = 20'000;
    clock_t best = std::numeric_limits<clock_t>::max();
    for (int run = 0; run < 5; ++run) {
        const clock_t start = clock();
        for (int i = 0; i < kSteps; ++i) step();
        best = std::min(best, clock() - start);
    }
    return double(best) / CLOCKS_PER_SEC * 1e6 / kSteps;
}

TEST(Runtime, QueueMessage) {
    daxo::Owned<DaxoMessageQueue, daxo_message_queue_free> queue{daxo_message_queue_alloc(1, 1)};
    bool more = true;

    // The receiver is the more urgent, so each message costs a switch there and one back.
    test::Thread receiver(
        [&] {
            for (bool received = true; received;) {
                daxo_message_queue_get(queue, &received, DaxoWaitForever);
            }
        },
        DaxoThreadPriorityHigh);
    const auto send = [&] { daxo_message_queue_put(queue, &more, DaxoWaitForever); };
    bench::report("Runtime: queue message between two threads", microseconds_per_step(send), "us",
                  bench::at_most(3));
    more = false;
    send();
}

TEST(Runtime, EventLoopWakeUp) {
    daxo::EventLoop loop;
    daxo::Semaphore semaphore;
    const auto take = [](DaxoEventLoopObject* self, void*) {
        daxo_semaphore_acquire(static_cast<DaxoSemaphore*>(self), 0);
    };
    daxo_event_loop_subscribe_semaphore(loop, semaphore, DaxoEventLoopEventIn, take, nullptr);

    const auto measure = [&] {
        // With the heap at a new low, even a block that is freed again leaves its mark.
        void* ballast = pvPortMalloc(memmgr_get_free_heap() / 2);
        const size_t low = memmgr_get_minimum_free_heap();
        const double time = microseconds_per_step([&] { semaphore.release(); });
        bench::report("Runtime: event-loop wake-up", time, "us");
        bench::report("Runtime: heap used by event-loop wake-ups",
                      double(low - memmgr_get_minimum_free_heap()), "bytes", bench::at_most(0));
        vPortFree(ballast);
        loop.stop();
    };
    test::Thread waker(measure, DaxoThreadPriorityLow);
    loop.run();
    daxo_event_loop_unsubscribe(loop, semaphore);
}

TEST(Runtime, Allocation) {
    bench::report("Runtime: malloc and free of 64 bytes",
                  microseconds_per_step([] { vPortFree(pvPortMalloc(64)); }), "us");
}

}  // namespace
