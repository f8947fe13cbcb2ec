#include "lib/lvgl_addons/os.h"

#include <array>
#include <utility>

#include "lib/daxo/daxo.h"
#include "lib/graphics/lvgl.h"

namespace {

constexpr DaxoThreadPriority kPriorities[] = {
    DaxoThreadPriorityLowest, DaxoThreadPriorityLow,     DaxoThreadPriorityNormal,
    DaxoThreadPriorityHigh,   DaxoThreadPriorityHighest,
};
static_assert(std::size(kPriorities) == LV_THREAD_PRIO_HIGHEST + 1);

constexpr uint32_t kSyncFlag = 1 << 0;
constexpr uint32_t kAskAgainTicks = 1;

/// The library starts one thread, which it never ends.
constinit std::array<DaxoThreadId, 2> started{};
constinit size_t started_count = 0;

int32_t run_thread(void* context) {
    const auto* thread = static_cast<lv_thread_t*>(context);
    thread->callback(thread->user_data);
    return 0;
}

DaxoMutex* handle_of(lv_mutex_t* mutex) {
    daxo_check(mutex);
    return static_cast<DaxoMutex*>(mutex->handle);
}

lv_result_t result_of(bool ok) {
    return ok ? LV_RESULT_OK : LV_RESULT_INVALID;
}

/// A wait that finds the caller's own signal: the library's dispatch asks its render thread again
/// and again this way, without blocking, while that reads a file. Any other thread's signal ends
/// the wait, and so does the next tick. Meanwhile the threads below run too: when the render
/// thread's file never comes, as once storage has stopped, a turn of the caller alone would keep
/// them from the CPU for ever.
lv_result_t wait_for_others(lv_thread_sync_t* sync, DaxoThreadId self) {
    {
        const daxo::CriticalSection critical;
        sync->sync_thread = self;
    }
    if (!(daxo_thread_flags_wait(kSyncFlag, DaxoFlagWaitAny, kAskAgainTicks) & DaxoFlagError)) {
        return LV_RESULT_OK;
    }
    bool claimed;
    {
        const daxo::CriticalSection critical;
        claimed = sync->sync_thread != self;
        if (!claimed) sync->sync_thread = nullptr;
    }
    // A sender that took this thread for its waiter just as the time ran out is about to set the
    // flag, which must not be left for a later wait to find.
    const uint32_t flags =
        claimed ? daxo_thread_flags_wait(kSyncFlag, DaxoFlagWaitAny, DaxoWaitForever) : 0;
    return result_of((flags & DaxoFlagError) == 0);
}

}  // namespace

lv_result_t lv_thread_init(lv_thread_t* thread, const char* name, lv_thread_prio_t prio,
                           void (*callback)(void*), size_t stack_size, void* user_data) {
    daxo_check(thread && callback && prio < std::size(kPriorities));
    DaxoThread* handle = daxo_thread_alloc_ex(name, stack_size, run_thread, thread);
    *thread = {handle, callback, user_data};
    daxo_thread_set_priority(handle, kPriorities[prio]);
    daxo_thread_start(handle);
    daxo_check(started_count < started.size());
    started[started_count++] = daxo_thread_get_id(handle);
    return LV_RESULT_OK;
}

std::span<const DaxoThreadId> lv_port_threads() {
    return std::span(started).first(started_count);
}

lv_result_t lv_thread_delete(lv_thread_t*) {
    daxo_crash("DaxoOsal: Cannot delete threads");
}

lv_result_t lv_mutex_init(lv_mutex_t* mutex) {
    daxo_check(mutex);
    mutex->handle = daxo_mutex_alloc(DaxoMutexTypeNormal);
    return LV_RESULT_OK;
}

lv_result_t lv_mutex_lock(lv_mutex_t* mutex) {
    return result_of(daxo_mutex_acquire(handle_of(mutex), DaxoWaitForever) == DaxoStatusOk);
}

lv_result_t lv_mutex_unlock(lv_mutex_t* mutex) {
    return result_of(daxo_mutex_release(handle_of(mutex)) == DaxoStatusOk);
}

lv_result_t lv_mutex_lock_isr(lv_mutex_t* mutex) {
    // The runtime's mutexes refuse interrupts, which then get LV_RESULT_INVALID, as a held mutex
    // does; a thread takes a free one at once.
    return result_of(daxo_mutex_acquire(handle_of(mutex), 0) == DaxoStatusOk);
}

lv_result_t lv_mutex_delete(lv_mutex_t* mutex) {
    daxo_mutex_free(handle_of(mutex));
    mutex->handle = nullptr;
    return LV_RESULT_OK;
}

lv_result_t lv_thread_sync_init(lv_thread_sync_t* sync) {
    daxo_check(sync);
    *sync = {};
    return LV_RESULT_OK;
}

lv_result_t lv_thread_sync_wait(lv_thread_sync_t* sync) {
    daxo_check(sync);
    const DaxoThreadId self = daxo_thread_get_current_id();
    bool pending;
    bool asks_again;
    {
        const daxo::CriticalSection critical;
        pending = std::exchange(sync->sync_pending, false);
        asks_again = pending && std::exchange(sync->sync_thread, nullptr) == self;
        if (!pending) sync->sync_thread = self;
    }
    if (asks_again) return wait_for_others(sync, self);
    if (pending) return LV_RESULT_OK;
    const uint32_t flags = daxo_thread_flags_wait(kSyncFlag, DaxoFlagWaitAny, DaxoWaitForever);
    return result_of((flags & DaxoFlagError) == 0);
}

lv_result_t lv_thread_sync_signal(lv_thread_sync_t* sync) {
    daxo_check(sync);
    void* waiter = nullptr;
    {
        const daxo::CriticalSection critical;
        if (!sync->sync_pending) waiter = std::exchange(sync->sync_thread, nullptr);
        // While a signal is kept, the thread names its sender: a wait that finds its own signal is
        // one that asks again.
        if (!waiter) {
            sync->sync_pending = true;
            sync->sync_thread = daxo_thread_get_current_id();
        }
    }
    if (waiter) daxo_thread_flags_set(static_cast<DaxoThreadId>(waiter), kSyncFlag);
    return LV_RESULT_OK;
}

lv_result_t lv_thread_sync_delete(lv_thread_sync_t* sync) {
    daxo_check(sync);
    return LV_RESULT_OK;
}
