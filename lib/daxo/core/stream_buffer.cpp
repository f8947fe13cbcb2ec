#include "lib/daxo/core/stream_buffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/event_loop_link.h"
#include "lib/daxo/core/intrusive_list.h"
#include "lib/daxo/core/kernel.h"
#include "lib/daxo/core/memmgr.h"
#include "lib/daxo/core/task.h"

namespace {

using daxo::Notification;

/// Lives on the stack of the thread that waits.
struct Waiter {
    daxo::Task* task = daxo::Task::current();
    daxo::ListLink<Waiter> link;
};

using Waiters = daxo::IntrusiveList<Waiter, &Waiter::link>;

/// Waits to be woken, again and again until `ready()` holds or the time is up.
template <typename Ready>
void wait_until(Waiters& waiters, uint32_t timeout, Ready ready) {
    if (timeout == 0 || ready() || daxo_kernel_is_irq_or_masked()) return;

    const uint32_t start = daxo_get_tick();
    Waiter waiter;
    {
        daxo::CriticalSection critical;
        waiter.task->take(Notification::StreamBuffer);
        waiters.push_back(waiter);
    }
    while (!ready() && waiter.task->wait(Notification::StreamBuffer, 1, DaxoFlagWaitAny,
                                         daxo::time_left(start, timeout))) {
    }
    daxo::CriticalSection critical;
    waiters.remove(waiter);
}

/// The copy is too long for a critical section. Against an interrupt the ring's two indices are
/// protection enough; other threads are kept out, and with them a reset or a free.
std::optional<daxo::SchedulerLock> exclude_threads() {
    if (daxo_kernel_is_irq_or_masked()) return std::nullopt;
    return std::optional<daxo::SchedulerLock>(std::in_place);
}

}  // namespace

/// A ring with one spare byte, so that full and empty differ. The bytes follow in the same block.
struct DaxoStreamBuffer {
    size_t slots() const { return size + 1; }
    size_t used() const { return (head + slots() - tail) % slots(); }
    size_t room() const { return size - used(); }
    bool has_content() const { return used() > 0; }
    bool has_room() const { return room() > 0; }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }

    void wake(Waiters& waiters, DaxoEventLoopEvent direction) {
        daxo::CriticalSection critical;
        for (Waiter& waiter : waiters) waiter.task->notify(Notification::StreamBuffer, 1);
        daxo_event_loop_link_notify(&link, direction);
    }

    size_t size;
    size_t trigger_level;
    std::atomic<size_t> head = 0;  ///< Moved by the writer only.
    std::atomic<size_t> tail = 0;  ///< Moved by the reader only.
    Waiters readers{};
    Waiters writers{};
    DaxoEventLoopLink link{};
};

const DaxoEventLoopContract daxo_stream_buffer_event_loop_contract =
    kEventLoopContractOf<DaxoStreamBuffer>;

DaxoStreamBuffer* daxo_stream_buffer_alloc(size_t size, size_t trigger_level) {
    daxo_check(size > 0 && size <= INT32_MAX && trigger_level <= size);
    void* block = pvPortMalloc(sizeof(DaxoStreamBuffer) + size + 1);
    return new (block) DaxoStreamBuffer{size, std::max<size_t>(trigger_level, 1)};
}

void daxo_stream_buffer_free(DaxoStreamBuffer* stream) {
    daxo_check(stream && stream->link.unused());
    vPortFree(stream);
}

size_t daxo_stream_buffer_send(DaxoStreamBuffer* stream, const void* data, size_t length,
                               uint32_t timeout) {
    daxo_check(stream && (data || length == 0));
    const size_t needed = std::min(length, stream->size);
    wait_until(stream->writers, timeout, [=] { return stream->room() >= needed; });

    const auto lock = exclude_threads();
    const size_t count = std::min(length, stream->room());
    if (count == 0) return 0;

    const size_t head = stream->head;
    const size_t first = std::min(count, stream->slots() - head);
    memcpy(stream->bytes() + head, data, first);
    memcpy(stream->bytes(), static_cast<const uint8_t*>(data) + first, count - first);
    stream->head = (head + count) % stream->slots();

    if (stream->used() >= stream->trigger_level)
        stream->wake(stream->readers, DaxoEventLoopEventIn);
    return count;
}

size_t daxo_stream_buffer_receive(DaxoStreamBuffer* stream, void* data, size_t length,
                                  uint32_t timeout) {
    daxo_check(stream && (data || length == 0));
    wait_until(stream->readers, timeout, [=] { return stream->has_content(); });

    const auto lock = exclude_threads();
    const size_t count = std::min(length, stream->used());
    if (count == 0) return 0;

    const size_t tail = stream->tail;
    const size_t first = std::min(count, stream->slots() - tail);
    memcpy(data, stream->bytes() + tail, first);
    memcpy(static_cast<uint8_t*>(data) + first, stream->bytes(), count - first);
    stream->tail = (tail + count) % stream->slots();

    stream->wake(stream->writers, DaxoEventLoopEventOut);
    return count;
}

bool daxo_stream_buffer_peek(DaxoStreamBuffer* stream, uint8_t* byte) {
    daxo_check(stream && byte);
    const auto lock = exclude_threads();
    if (!stream->has_content()) return false;
    *byte = stream->bytes()[stream->tail];
    return true;
}

size_t daxo_stream_buffer_bytes_available(DaxoStreamBuffer* stream) {
    daxo_check(stream);
    daxo::CriticalSection critical;
    return stream->used();
}

size_t daxo_stream_buffer_spaces_available(DaxoStreamBuffer* stream) {
    daxo_check(stream);
    daxo::CriticalSection critical;
    return stream->room();
}

DaxoStatus daxo_stream_buffer_reset(DaxoStreamBuffer* stream) {
    daxo_check(stream);
    daxo::CriticalSection critical;
    if (!stream->readers.empty() || !stream->writers.empty()) return DaxoStatusError;
    stream->tail = stream->head.load();
    daxo_event_loop_link_notify(&stream->link, DaxoEventLoopEventOut);
    return DaxoStatusOk;
}
