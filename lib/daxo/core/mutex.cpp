#include "lib/daxo/core/mutex.h"

#include <FreeRTOS.h>

#include <semphr.h>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/kernel.h"
#include "lib/daxo/core/task.h"

/// The holder is noted here because the kernel cannot be asked for it in an interrupt.
struct DaxoMutex {
    // Before the first task exists the holder's id is null, so the depth has to decide.
    bool held_by_caller() const { return depth > 0 && owner == daxo::Task::current(); }

    StaticSemaphore_t mutex;
    DaxoThreadId volatile owner = nullptr;
    uint32_t depth = 0;
    DaxoMutexType type;
};

DaxoMutex* daxo_mutex_alloc(DaxoMutexType type) {
    daxo_check(!cpu_in_interrupt());
    daxo_check(type == DaxoMutexTypeNormal || type == DaxoMutexTypeRecursive);

    auto* mutex = new DaxoMutex;
    mutex->type = type;
    daxo_check(xSemaphoreCreateMutexStatic(&mutex->mutex) == &mutex->mutex);
    return mutex;
}

void daxo_mutex_free(DaxoMutex* mutex) {
    daxo_check(!cpu_in_interrupt());
    daxo_check(mutex);
    vSemaphoreDelete(&mutex->mutex);
    delete mutex;
}

DaxoStatus daxo_mutex_acquire(DaxoMutex* mutex, uint32_t timeout) {
    daxo_check(mutex);
    if (daxo_kernel_is_irq_or_masked()) return DaxoStatusErrorISR;

    if (mutex->type != DaxoMutexTypeRecursive || !mutex->held_by_caller()) {
        if (!xSemaphoreTake(&mutex->mutex, timeout)) return daxo::unavailable(timeout);
        mutex->owner = daxo::Task::current();
    }
    ++mutex->depth;
    return DaxoStatusOk;
}

DaxoStatus daxo_mutex_release(DaxoMutex* mutex) {
    daxo_check(mutex);
    if (daxo_kernel_is_irq_or_masked()) return DaxoStatusErrorISR;
    if (!mutex->held_by_caller()) return DaxoStatusErrorResource;

    if (--mutex->depth == 0) {
        mutex->owner = nullptr;
        // The last touch: the next holder may free the mutex before this returns.
        xSemaphoreGive(&mutex->mutex);
    }
    return DaxoStatusOk;
}

DaxoThreadId daxo_mutex_get_owner(DaxoMutex* mutex) {
    daxo_check(mutex);
    return mutex->owner;
}
