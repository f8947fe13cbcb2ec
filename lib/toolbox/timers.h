#pragma once

#include <cstdint>

// Deadlines held by value, with nothing to free. A wrap of the underlying counter is harmless.

/// A deadline on the kernel's tick.
struct CoarseTimer {
    uint32_t start_tick;
    uint32_t timeout_ticks;
};

CoarseTimer coarse_timer_create(uint32_t timeout_ms);

/// Milliseconds since the timer was created, whatever its timeout.
uint32_t coarse_timer_get_elapsed(CoarseTimer timer);

bool coarse_timer_is_expired(CoarseTimer timer);

/// A deadline on the CPU's cycle counter. Works in interrupts and with interrupts masked.
struct PreciseTimer {
    uint32_t start_cycle;
    uint32_t timeout_cycles;
};

using TimerConditionCallback = bool (*)(void* context);

/// The timeout must be shorter than one turn of the counter (26.8 s at 160 MHz), else the system
/// stops. `DaxoWaitForever` is therefore no timeout here.
PreciseTimer precise_timer_create(uint32_t timeout_us);

bool precise_timer_is_expired(PreciseTimer timer);

/// Spins, without yielding, until the condition holds or the timer expires. True only when the
/// condition was seen before the deadline.
bool precise_timer_wait_for(PreciseTimer timer, TimerConditionCallback condition_cb, void* context);

/// The same with a lambda as the condition.
template <typename Condition>
bool precise_timer_wait_for(PreciseTimer timer, Condition condition) {
    return precise_timer_wait_for(
        timer, [](void* context) -> bool { return (*static_cast<Condition*>(context))(); },
        &condition);
}
