/// What the runtime adds to a kernel task. Private to the runtime.
#pragma once

#include <FreeRTOS.h>

#include <task.h>

#include <optional>

#include "lib/daxo/core/base.h"

namespace daxo {

/// The kernel has one notification per task, and three things need one each.
enum class Notification : uint8_t { ThreadFlags, EventLoop, StreamBuffer };

/// Every task's control block is the start of one of these, so a task handle leads here.
///
/// The notification values live in this block. The kernel's own notification is only a doorbell,
/// rung when the value that the task is waiting for changes.
struct Task {
    static Task* from(DaxoThreadId id) { return static_cast<Task*>(id); }

    /// Null until the first task exists.
    static Task* current() { return from(xTaskGetCurrentTaskHandle()); }

    const char* name() { return alias ? alias : pcTaskGetName(this); }

    /// ORs `bits` into a value and returns the result. Any context.
    uint32_t notify(Notification which, uint32_t bits);

    /// For the task itself: waits until any or all of `bits` are set and returns the whole value as
    /// it was then. `options` are those of `daxo_thread_flags_wait`.
    std::optional<uint32_t> wait(Notification which, uint32_t bits, uint32_t options,
                                 uint32_t timeout);

    /// For the task itself: returns a value and clears it, without waiting.
    uint32_t take(Notification which) { return wait(which, ~0u, DaxoFlagWaitAny, 0).value_or(0); }

    StaticTask_t control_block;
    uint32_t notifications[3];
    std::optional<Notification> awaited;
    uint32_t stack_size;
    const char* alias;  ///< For the kernel's own tasks, whose names it does not let us choose.
};

bool in_idle_task();
bool in_timer_task();

inline bool scheduler_started() {
    return xTaskGetSchedulerState() != taskSCHEDULER_NOT_STARTED;
}

/// Keeps other threads from running for its scope; interrupts go on. Nests. Never wait inside.
class [[nodiscard]] SchedulerLock {
public:
    SchedulerLock() { vTaskSuspendAll(); }
    ~SchedulerLock() { xTaskResumeAll(); }

    SchedulerLock(const SchedulerLock&) = delete;
    SchedulerLock& operator=(const SchedulerLock&) = delete;
};

/// Keeps other threads from running for its scope as SchedulerLock does, at a small part of its
/// cost: it holds back the switch itself, with the tick and the interrupts as little urgent as
/// they are, which run when it ends; every more urgent interrupt goes on. Nests, and keeps a mask
/// that is raised already. Only for a short stretch that calls no kernel function: the end of a
/// critical section inside it would let the switch through, and a wait could not switch away.
class [[nodiscard]] SwitchLock {
public:
    [[gnu::always_inline]] SwitchLock() : mask_(port_hold_switch()) {}
    [[gnu::always_inline]] ~SwitchLock() { port_restore_mask(mask_); }

    SwitchLock(const SwitchLock&) = delete;
    SwitchLock& operator=(const SwitchLock&) = delete;

private:
    uint32_t mask_;
};

/// The "woke a thread" argument of the kernel's interrupt-safe calls. Asks for the switch.
class WokenFlag {
public:
    ~WokenFlag() { portYIELD_FROM_ISR(woken_); }

    operator BaseType_t*() { return &woken_; }

private:
    BaseType_t woken_ = pdFALSE;
};

/// What is left at this moment of a timeout that began at the tick `start`.
uint32_t time_left(uint32_t start, uint32_t timeout);

/// The answer to a caller who did not get what it asked for.
constexpr DaxoStatus unavailable(uint32_t timeout) {
    return timeout == 0 ? DaxoStatusErrorResource : DaxoStatusErrorTimeout;
}

constexpr uint32_t flags_unavailable(uint32_t timeout) {
    return timeout == 0 ? DaxoFlagErrorResource : DaxoFlagErrorTimeout;
}

constexpr bool flags_satisfy(uint32_t value, uint32_t wanted, uint32_t options) {
    return options & DaxoFlagWaitAll ? (value & wanted) == wanted : (value & wanted) != 0;
}

}  // namespace daxo
