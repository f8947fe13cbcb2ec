/*
 * Checks queues, semaphores, mutexes, event flags and stream buffers: their status codes, exact
 * waiting times, use in interrupts and wake-ups. Many checks depend on the order of threads. A
 * thread with high priority runs until it blocks as soon as it is created, and runs again inside
 * the call that wakes it, so the line after that call already sees its effect.
 */
#include <cstring>

#include "tests/unit/harness/interrupt.h"
#include "tests/unit/harness/kernel.h"

namespace {

using MessageQueue = daxo::Owned<DaxoMessageQueue, daxo_message_queue_free>;
using EventFlag = daxo::Owned<DaxoEventFlag, daxo_event_flag_free>;
using StreamBuffer = daxo::Owned<DaxoStreamBuffer, daxo_stream_buffer_free>;

// Counts the ticks that work takes. The delay first moves to the start of a tick; otherwise a wait
// of 10 could show as a different number, depending on the moment of the call.
uint32_t ticks_for(const std::function<void()>& work) {
    daxo_delay_tick(1);
    const uint32_t start = daxo_get_tick();
    work();
    return daxo_get_tick() - start;
}

TEST(MessageQueue, TellsFullFromTimedOut) {
    MessageQueue queue{daxo_message_queue_alloc(1, sizeof(int))};
    int value = 5;
    EXPECT_EQ(daxo_message_queue_put(queue, nullptr, 0), DaxoStatusErrorParameter);
    EXPECT_EQ(daxo_message_queue_put(queue, &value, 0), DaxoStatusOk);
    // Without a wait, a full queue is a lack of resources. Only a call that did wait, like the one
    // below, reports a timeout.
    EXPECT_EQ(daxo_message_queue_put(queue, &value, 0), DaxoStatusErrorResource);
    const auto put = [&] {
        EXPECT_EQ(daxo_message_queue_put(queue, &value, 10), DaxoStatusErrorTimeout);
    };
    EXPECT_EQ(ticks_for(put), 10u);

    // Cleared, so that the 5 can only come from the queue. Peek leaves the message in its place,
    // which is why there is still no space.
    value = 0;
    EXPECT_EQ(daxo_message_queue_peek(queue, &value, 0), DaxoStatusOk);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(daxo_message_queue_get_space(queue), 0u);
    EXPECT_EQ(daxo_message_queue_reset(queue), DaxoStatusOk);
    EXPECT_EQ(daxo_message_queue_get(queue, &value, 0), DaxoStatusErrorResource);
}

TEST(MessageQueue, CarriesMessagesInOrderBetweenThreads) {
    MessageQueue queue{daxo_message_queue_alloc(3, sizeof(int))};
    // A sender with low priority runs only while the receiver waits, so the queue is mostly empty.
    // One with high priority fills the three places and then waits for room. Together they test
    // waiting on both sides.
    for (const auto priority : {DaxoThreadPriorityLow, DaxoThreadPriorityHigh}) {
        test::Thread sender(
            [&] {
                for (int i = 0; i < 500; ++i) daxo_message_queue_put(queue, &i, DaxoWaitForever);
            },
            priority);
        // Starts at -1, so a first get that delivers nothing cannot pass for message 0.
        for (int i = 0, value = -1; i < 500; ++i) {
            daxo_message_queue_get(queue, &value, DaxoWaitForever);
            EXPECT_EQ(value, i);
        }
    }
}

TEST(KernelObjects, NeverWaitInAnInterrupt) {
    MessageQueue queue{daxo_message_queue_alloc(1, sizeof(int))};
    daxo::Semaphore semaphore(2, 1);
    daxo::Mutex mutex;
    // Held by the test's thread, so that the interrupt meets a mutex in use.
    daxo::Lock lock(mutex);
    test::in_interrupt([&] {
        int value = 9;
        // In an interrupt any wait other than 0 is refused as a wrong parameter, before it matters
        // whether there is room.
        EXPECT_EQ(daxo_message_queue_put(queue, &value, 1), DaxoStatusErrorParameter);
        EXPECT_EQ(daxo_message_queue_get(queue, &value, 0), DaxoStatusErrorResource);
        EXPECT_EQ(daxo_message_queue_put(queue, &value, 0), DaxoStatusOk);
        // Reset is refused in an interrupt, and the message put just before remains.
        EXPECT_EQ(daxo_message_queue_reset(queue), DaxoStatusErrorISR);
        EXPECT_EQ(daxo_message_queue_get_count(queue), 1u);

        EXPECT_EQ(daxo_semaphore_acquire(semaphore, 1), DaxoStatusErrorParameter);
        // The semaphore starts at 1 of 2. One release fills it, the next is refused, and taking
        // one leaves a single space.
        EXPECT_EQ(daxo_semaphore_release(semaphore), DaxoStatusOk);
        EXPECT_EQ(daxo_semaphore_release(semaphore), DaxoStatusErrorResource);
        EXPECT_EQ(daxo_semaphore_acquire(semaphore, 0), DaxoStatusOk);
        EXPECT_EQ(daxo_semaphore_get_space(semaphore), 1u);

        EXPECT_EQ(daxo_mutex_acquire(mutex, 0), DaxoStatusErrorISR);
        // In an interrupt, the current thread is the one that was interrupted, which is the owner
        // here.
        EXPECT_EQ(daxo_mutex_get_owner(mutex), daxo_thread_get_current_id());
    });
}

// The waiter overwrites the freed object, so a late touch shows without a sanitizer too.
template <typename Object>
void free_when_woken(Object* object, void (*wait)(Object*), void (*wake)(Object*),
                     void (*free)(Object*)) {
    void* reused = nullptr;
    // Blocks in wait before the constructor returns. The call to wake then switches to this
    // thread, which frees the object and fills a new block with 0xA5 before wake can go on. After
    // waking a thread, wake must therefore not touch the object again.
    test::Thread waiter(
        [&] {
            wait(object);
            free(object);
            reused = memset(pvPortMalloc(256), 0xA5, 256);
        },
        DaxoThreadPriorityHigh);
    wake(object);
    // Set only if the waiter ran inside wake; without that the test would prove nothing.
    EXPECT_TRUE(reused);
    vPortFree(reused);
}

TEST(KernelObjects, MayBeFreedByTheThreadThatTheyWake) {
    // Static, because the lambdas become plain function pointers and so can't capture a local
    // variable.
    static char byte;
    free_when_woken<DaxoEventFlag>(
        daxo_event_flag_alloc(), [](auto* o) { daxo_event_flag_wait(o, 1, DaxoFlagNoClear, 99); },
        [](auto* o) { EXPECT_EQ(daxo_event_flag_set(o, 1), 1u); }, daxo_event_flag_free);
    free_when_woken<DaxoSemaphore>(
        daxo_semaphore_alloc(1, 0), [](auto* o) { daxo_semaphore_acquire(o, 99); },
        [](auto* o) { daxo_semaphore_release(o); }, daxo_semaphore_free);
    free_when_woken<DaxoMessageQueue>(
        daxo_message_queue_alloc(1, 1), [](auto* o) { daxo_message_queue_get(o, &byte, 99); },
        [](auto* o) { daxo_message_queue_put(o, &byte, 99); }, daxo_message_queue_free);
    free_when_woken<DaxoStreamBuffer>(
        daxo_stream_buffer_alloc(4, 1),
        [](auto* o) { daxo_stream_buffer_receive(o, &byte, 1, 99); },
        [](auto* o) { daxo_stream_buffer_send(o, &byte, 1, 99); }, daxo_stream_buffer_free);

    DaxoMutex* mutex = daxo_mutex_alloc(DaxoMutexTypeNormal);
    // Taken before the waiter starts, as its lock would otherwise succeed at once. The waiter's
    // own lock ends within the wait step, so the mutex is free again when it is deleted.
    daxo_mutex_acquire(mutex, 0);
    free_when_woken<DaxoMutex>(
        mutex, [](auto* o) { daxo::Lock lock(o); }, [](auto* o) { daxo_mutex_release(o); },
        daxo_mutex_free);
}

TEST(Mutex, CountsRecursionAndLendsPriority) {
    daxo::Mutex mutex(DaxoMutexTypeRecursive);
    // Nobody holds the mutex yet, so there is nothing to release.
    EXPECT_EQ(daxo_mutex_release(mutex), DaxoStatusErrorResource);
    daxo_mutex_acquire(mutex, 0);
    daxo_mutex_acquire(mutex, 0);

    bool taken = false;
    test::Thread rival(
        [&] {
            // Only the owner may release, and recursion is for the owner alone, so both calls fail
            // for the rival before it starts to wait.
            EXPECT_EQ(daxo_mutex_release(mutex), DaxoStatusErrorResource);
            EXPECT_EQ(daxo_mutex_acquire(mutex, 0), DaxoStatusErrorResource);
            daxo::Lock lock(mutex);
            taken = true;
        },
        DaxoThreadPriorityHigh);
    // While the rival waits, the owner runs with the rival's priority, so threads of a priority in
    // between can't hold up the release.
    EXPECT_EQ(daxo_thread_get_current_priority(), DaxoThreadPriorityHigh);
    // Undoes one of two acquisitions, so the rival goes on waiting. The second release hands the
    // mutex over, and the rival runs to its end, which leaves no owner.
    daxo_mutex_release(mutex);
    EXPECT_FALSE(taken);
    daxo_mutex_release(mutex);
    EXPECT_TRUE(taken);
    EXPECT_EQ(daxo_thread_get_current_priority(), DaxoThreadPriorityNormal);
    EXPECT_FALSE(daxo_mutex_get_owner(mutex));
}

TEST(EventFlag, WaitsClearsAndDefersChangesFromInterrupts) {
    EventFlag flags{daxo_event_flag_alloc()};
    EXPECT_EQ(daxo_event_flag_set(flags, 0x21), 0x21u);
    EXPECT_EQ(daxo_event_flag_wait(flags, 8, DaxoFlagWaitAny, 0), DaxoFlagErrorResource);
    // Of the two bits only bit 0 is set, so waiting for all of them runs out of time and takes
    // nothing.
    EXPECT_EQ(daxo_event_flag_wait(flags, 3, DaxoFlagWaitAll, 5), DaxoFlagErrorTimeout);
    // Returns all flags as they were, 0x21, but clears only the bits waited for. Bit 5 remains,
    // and the next call reports it as it clears it.
    EXPECT_EQ(daxo_event_flag_wait(flags, 3, DaxoFlagWaitAny, 0), 0x21u);
    EXPECT_EQ(daxo_event_flag_clear(flags, 0x20), 0x20u);

    // Returns as if bit 2 were set already, but the change is made later. It shows only once this
    // thread waits, so code after the interrupt must not rely on a plain get.
    test::in_interrupt([&] { EXPECT_EQ(daxo_event_flag_set(flags, 4), 4u); });
    EXPECT_EQ(daxo_event_flag_get(flags), 0u);
    EXPECT_EQ(daxo_event_flag_wait(flags, 4, DaxoFlagNoClear, 5), 4u);
    EXPECT_DEATH(daxo_event_flag_set(flags, 1u << 24), "daxo_check failed");
}

TEST(StreamBuffer, WakesItsReaderAtTheTriggerLevel) {
    StreamBuffer stream{daxo_stream_buffer_alloc(16, 4)};
    char text[17] = {};
    size_t received = 0;
    test::Thread reader([&] { received = daxo_stream_buffer_receive(stream, text, 16, 100); },
                        DaxoThreadPriorityHigh);
    daxo_stream_buffer_send(stream, "abc", 3, 0);
    EXPECT_EQ(received, 0u);
    // Refused while a reader waits on the buffer.
    EXPECT_EQ(daxo_stream_buffer_reset(stream), DaxoStatusError);
    // The fourth byte reaches the trigger level and wakes the reader. In an interrupt a stream
    // buffer accepts a timeout, unlike a queue.
    test::in_interrupt([&] { daxo_stream_buffer_send(stream, "d", 1, DaxoWaitForever); });
    EXPECT_EQ(std::string(text), "abcd");
}

TEST(StreamBuffer, WaitsForRoomForTheWholeChunkThenWritesWhatFits) {
    StreamBuffer stream{daxo_stream_buffer_alloc(8, 1)};
    char text[9] = {};
    daxo_stream_buffer_send(stream, "123456", 6, 0);
    daxo_stream_buffer_receive(stream, text, 3, 0);
    // Three bytes remain, so five are free for a chunk of six. The call waits its full 10 ticks
    // for the sixth and then writes "abcde", returning 5.
    const auto send = [&] { EXPECT_EQ(daxo_stream_buffer_send(stream, "abcdef", 6, 10), 5u); };
    EXPECT_EQ(ticks_for(send), 10u);
    EXPECT_EQ(daxo_stream_buffer_spaces_available(stream), 0u);
    EXPECT_EQ(daxo_stream_buffer_receive(stream, text, 8, 0), 8u);
    EXPECT_EQ(std::string(text), "456abcde");
}

}  // namespace
