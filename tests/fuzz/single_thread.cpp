// The kernel for code that runs on one thread in a fuzz target: a queue never waits, a mutex is
// always free, a thread runs to its end when started, a wake-up only counts, and the records are
// those that `fuzz_record` names.
#include "tests/fuzz/single_thread.h"

#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/kernel.h"
#include "lib/daxo/core/message_queue.h"
#include "lib/daxo/core/mutex.h"
#include "lib/daxo/core/record.h"
#include "lib/daxo/core/semaphore.h"
#include "lib/daxo/core/thread.h"
#include "lib/daxo/loop.h"

// Stands in for the kernel's objects with plain containers and counters on the heap. No other
// thread could ever fill a queue or release a semaphore, so timeouts are ignored and a call that
// would have to wait returns DaxoStatusErrorResource at once. daxo_thread_start calls the body
// directly, so whatever the body needs must be ready before the start, and its effects are
// complete when the start returns.
struct DaxoMessageQueue {
    uint32_t capacity;
    uint32_t message_size;
    std::deque<std::vector<uint8_t>> messages;
};

// Has no state, so a second acquire or an unmatched release goes unnoticed.
struct DaxoMutex {};

struct DaxoThread {
    DaxoThreadCallback body;
    void* context;
};

struct DaxoSemaphore {
    uint32_t max_count;
    // Stays between 0 and max_count.
    uint32_t count;
};

DaxoMessageQueue* daxo_message_queue_alloc(uint32_t message_count, uint32_t message_size) {
    daxo_check(message_count > 0 && message_size > 0);
    return new DaxoMessageQueue{message_count, message_size, {}};
}

void daxo_message_queue_free(DaxoMessageQueue* queue) {
    delete queue;
}

DaxoStatus daxo_message_queue_put(DaxoMessageQueue* queue, const void* message, uint32_t) {
    // A full queue is left as it was: with a capacity of 2, the third put fails and both messages
    // stay.
    if (queue->messages.size() == queue->capacity) return DaxoStatusErrorResource;
    const auto* bytes = static_cast<const uint8_t*>(message);
    // Copies message_size bytes, so the caller may reuse its buffer at once.
    queue->messages.emplace_back(bytes, bytes + queue->message_size);
    return DaxoStatusOk;
}

DaxoStatus daxo_message_queue_get(DaxoMessageQueue* queue, void* message, uint32_t) {
    if (queue->messages.empty()) return DaxoStatusErrorResource;
    // Copied before the pop, which frees the message's bytes.
    memcpy(message, queue->messages.front().data(), queue->message_size);
    queue->messages.pop_front();
    return DaxoStatusOk;
}

uint32_t daxo_message_queue_get_count(DaxoMessageQueue* queue) {
    return uint32_t(queue->messages.size());
}

DaxoMutex* daxo_mutex_alloc(DaxoMutexType) {
    return new DaxoMutex;
}

void daxo_mutex_free(DaxoMutex* mutex) {
    delete mutex;
}

DaxoStatus daxo_mutex_acquire(DaxoMutex*, uint32_t) {
    return DaxoStatusOk;
}

DaxoStatus daxo_mutex_release(DaxoMutex*) {
    return DaxoStatusOk;
}

DaxoSemaphore* daxo_semaphore_alloc(uint32_t max_count, uint32_t initial_count) {
    daxo_check(max_count > 0 && initial_count <= max_count);
    return new DaxoSemaphore{max_count, initial_count};
}

void daxo_semaphore_free(DaxoSemaphore* semaphore) {
    delete semaphore;
}

DaxoStatus daxo_semaphore_acquire(DaxoSemaphore* semaphore, uint32_t) {
    if (semaphore->count == 0) return DaxoStatusErrorResource;
    --semaphore->count;
    return DaxoStatusOk;
}

DaxoStatus daxo_semaphore_release(DaxoSemaphore* semaphore) {
    // A release beyond the maximum is refused: at 1 of 1, the count stays 1.
    if (semaphore->count == semaphore->max_count) return DaxoStatusErrorResource;
    ++semaphore->count;
    return DaxoStatusOk;
}

bool daxo_record_exists(const char* name) {
    return fuzz_record(name) != nullptr;
}

void* daxo_record_open(const char* name) {
    void* record = fuzz_record(name);
    // A record that the target does not provide ends the run here, whereas daxo_record_exists just
    // answers false.
    daxo_check(record);
    return record;
}

void daxo_record_close(const char* name) {
    // Checks only the name; opens and closes are not counted against each other.
    daxo_check(fuzz_record(name));
}

DaxoThread* daxo_thread_alloc_ex(const char*, uint32_t, DaxoThreadCallback body, void* context) {
    return new DaxoThread{body, context};
}

void daxo_thread_free(DaxoThread* thread) {
    delete thread;
}

void daxo_thread_start(DaxoThread* thread) {
    // Runs on the caller's stack, and the body's result is dropped. A body that loops until
    // someone else stops it would never return.
    thread->body(thread->context);
}

bool daxo_thread_join(DaxoThread*) {
    // A started thread has already finished, so there is nothing to wait for.
    return true;
}

__DaxoCriticalInfo __daxo_critical_enter() {
    return {};
}

void __daxo_critical_exit(__DaxoCriticalInfo) {}

namespace daxo {

// No loop runs: what a wake-up would start is the target's to call.
Wakeup::Wakeup(DaxoEventLoop*, Callback<void()> handler) : loop_(nullptr), handler_(handler) {}
Wakeup::~Wakeup() = default;

}  // namespace daxo
