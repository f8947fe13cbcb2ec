/// A software timer whose callback runs in the kernel's timer thread.
///
/// That thread has priority 2 and a 1 KiB stack, and all timers share it: a callback waits for
/// every busier thread and must not block for long. A thread with an event loop is better served by
/// `DaxoEventLoopTimer`. Threads only.
#pragma once

#include "lib/daxo/core/base.h"

struct DaxoTimer;

using DaxoTimerCallback = void (*)(void* context);

enum DaxoTimerType : uint8_t {
    DaxoTimerTypeOnce,
    DaxoTimerTypePeriodic,
};

/// The timer starts out dormant.
DaxoTimer* daxo_timer_alloc(DaxoTimerCallback callback, DaxoTimerType type, void* context);

/// Returns once no callback of the timer is running or will run. Not from a timer callback.
void daxo_timer_free(DaxoTimer* timer);

/// Starts or restarts it. The period counts from when the timer thread sees the request.
DaxoStatus daxo_timer_start(DaxoTimer* timer, uint32_t ticks);

/// Does not wait: a callback that has begun runs to its end.
DaxoStatus daxo_timer_stop(DaxoTimer* timer);

/// Waits until the timer thread has handled every earlier request. Not from a timer callback.
void daxo_timer_flush();
