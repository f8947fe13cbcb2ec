// When a periodic timer is late by a whole period, the kernel reloads it with a request of its own,
// which queues up behind ours and would undo a stop or outlive a free. Hence `wanted` and
// `expiries`.
#include "lib/daxo/core/timer.h"

#include <FreeRTOS.h>

#include <semphr.h>
#include <timers.h>

#include <atomic>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/kernel.h"
#include "lib/daxo/core/task.h"

struct DaxoTimer {
    StaticTimer_t timer;
    DaxoTimerCallback callback;
    void* context;
    std::atomic<bool> wanted = false;  ///< The owner's last request was a start.
    std::atomic<uint32_t> expiries = 0;
};

namespace {

void on_expiry(TimerHandle_t handle) {
    auto* timer = static_cast<DaxoTimer*>(pvTimerGetTimerID(handle));
    ++timer->expiries;
    {
        // No start may slip between the look and the request.
        daxo::SchedulerLock lock;
        if (!timer->wanted) {
            xTimerStop(handle, 0);
            return;
        }
    }
    timer->callback(timer->context);
}

}  // namespace

DaxoTimer* daxo_timer_alloc(DaxoTimerCallback callback, DaxoTimerType type, void* context) {
    daxo_check(!daxo_kernel_is_irq_or_masked());
    daxo_check(callback);

    auto* timer = new DaxoTimer{.timer = {}, .callback = callback, .context = context};
    daxo_check(xTimerCreateStatic(nullptr, portMAX_DELAY, type == DaxoTimerTypePeriodic, timer,
                                  on_expiry, &timer->timer) == &timer->timer);
    return timer;
}

void daxo_timer_free(DaxoTimer* timer) {
    daxo_check(!daxo_kernel_is_irq_or_masked());
    daxo_check(timer);

    timer->wanted = false;
    uint32_t expiries;
    do {
        expiries = timer->expiries;
        daxo_check(xTimerDelete(&timer->timer, portMAX_DELAY));
        daxo_timer_flush();
        daxo_timer_flush();  // For a reload that was queued behind the first.
    } while (timer->expiries != expiries || xTimerIsTimerActive(&timer->timer));
    delete timer;
}

DaxoStatus daxo_timer_start(DaxoTimer* timer, uint32_t ticks) {
    daxo_check(!daxo_kernel_is_irq_or_masked());
    daxo_check(timer && ticks > 0 && ticks != DaxoWaitForever);
    timer->wanted = true;
    return xTimerChangePeriod(&timer->timer, ticks, portMAX_DELAY) ? DaxoStatusOk
                                                                   : DaxoStatusErrorResource;
}

DaxoStatus daxo_timer_stop(DaxoTimer* timer) {
    daxo_check(!daxo_kernel_is_irq_or_masked());
    daxo_check(timer);
    timer->wanted = false;
    daxo_check(xTimerStop(&timer->timer, portMAX_DELAY));
    return DaxoStatusOk;
}

void daxo_timer_flush() {
    daxo_check(!daxo_kernel_is_irq_or_masked() && !daxo::in_timer_task());

    StaticSemaphore_t storage;
    SemaphoreHandle_t done = xSemaphoreCreateBinaryStatic(&storage);
    const auto signal = [](void* semaphore, uint32_t) { xSemaphoreGive(semaphore); };
    daxo_check(xTimerPendFunctionCall(signal, done, 0, portMAX_DELAY));
    daxo_check(xSemaphoreTake(done, portMAX_DELAY));
    vSemaphoreDelete(done);
}
