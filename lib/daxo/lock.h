#pragma once

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/mutex.h"
#include "lib/daxo/core/semaphore.h"
#include "lib/daxo/duration.h"
#include "lib/daxo/owned.h"

namespace daxo {

/// Calls `Acquire` now and `Release` when the scope ends, for any lock with such a pair:
/// `using GuiLock = daxo::Scoped<Gui, gui_lock, gui_unlock>;`
template <typename T, auto Acquire, auto Release>
class [[nodiscard]] Scoped : Pinned {
public:
    explicit Scoped(T* object) : object_(object) { Acquire(object_); }
    ~Scoped() { Release(object_); }

private:
    T* object_;
};

class Mutex : public Owned<DaxoMutex, daxo_mutex_free> {
public:
    explicit Mutex(DaxoMutexType type = DaxoMutexTypeNormal) : Owned(daxo_mutex_alloc(type)) {}
};

namespace detail {

inline void lock_mutex(DaxoMutex* mutex) {
    daxo_check(daxo_mutex_acquire(mutex, DaxoWaitForever) == DaxoStatusOk);
}

inline void unlock_mutex(DaxoMutex* mutex) {
    daxo_check(daxo_mutex_release(mutex) == DaxoStatusOk);
}

}  // namespace detail

/// Holds a mutex for a scope, waiting for it without limit.
using Lock = Scoped<DaxoMutex, detail::lock_mutex, detail::unlock_mutex>;

class Semaphore : public Owned<DaxoSemaphore, daxo_semaphore_free> {
public:
    explicit Semaphore(uint32_t max_count = 1, uint32_t initial_count = 0)
        : Owned(daxo_semaphore_alloc(max_count, initial_count)) {}

    /// False if the time ran out.
    bool acquire(Milliseconds timeout = kForever) {
        return daxo_semaphore_acquire(get(), timeout.count()) == DaxoStatusOk;
    }

    /// False if the count was at its maximum. Any thread or interrupt.
    bool release() { return daxo_semaphore_release(get()) == DaxoStatusOk; }
};

}  // namespace daxo
