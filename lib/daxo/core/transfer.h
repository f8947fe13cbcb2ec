/// The rules that queues and semaphores share. Private to the runtime.
#pragma once

#include "lib/daxo/core/event_loop_link.h"
#include "lib/daxo/core/kernel.h"
#include "lib/daxo/core/task.h"

namespace daxo {

/// Runs the form of a kernel operation that suits the context, `in_thread(timeout)` or
/// `in_interrupt(woken)`, and announces its success on `link`.
template <typename InThread, typename InInterrupt>
DaxoStatus transfer(DaxoEventLoopLink& link, DaxoEventLoopEvent direction, uint32_t timeout,
                    InThread in_thread, InInterrupt in_interrupt) {
    const bool interrupt = daxo_kernel_is_irq_or_masked();
    if (interrupt && timeout != 0) return DaxoStatusErrorParameter;

    // A first try without waiting can be one step with its announcement, so that the thread which
    // it wakes may free the object at once.
    {
        CriticalSection critical;
        if (interrupt ? in_interrupt(WokenFlag()) : in_thread(0)) {
            daxo_event_loop_link_notify(&link, direction);
            return DaxoStatusOk;
        }
    }

    if (timeout == 0 || !in_thread(timeout)) return unavailable(timeout);
    daxo_event_loop_link_notify(&link, direction);
    return DaxoStatusOk;
}

}  // namespace daxo
