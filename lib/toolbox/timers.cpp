#include "lib/toolbox/timers.h"

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/kernel.h"
#include "targets/k21/daxo_hal/daxo_hal_cpu.h"

CoarseTimer coarse_timer_create(uint32_t timeout_ms) {
    return {daxo_get_tick(), daxo_ms_to_ticks(timeout_ms)};
}

uint32_t coarse_timer_get_elapsed(CoarseTimer timer) {
    return (daxo_get_tick() - timer.start_tick) / daxo_ms_to_ticks(1);
}

bool coarse_timer_is_expired(CoarseTimer timer) {
    return daxo_get_tick() - timer.start_tick >= timer.timeout_ticks;
}

PreciseTimer precise_timer_create(uint32_t timeout_us) {
    const uint32_t cycles_per_us = daxo_hal_cpu_get_cycles_per_us();
    daxo_check(timeout_us < UINT32_MAX / cycles_per_us);
    return {daxo_hal_cpu_get_cycle_count(), timeout_us * cycles_per_us};
}

bool precise_timer_is_expired(PreciseTimer timer) {
    return daxo_hal_cpu_get_cycle_count() - timer.start_cycle >= timer.timeout_cycles;
}

bool precise_timer_wait_for(PreciseTimer timer, TimerConditionCallback condition_cb,
                            void* context) {
    daxo_check(condition_cb);
    while (true) {
        const bool holds = condition_cb(context);
        if (precise_timer_is_expired(timer)) return false;
        if (holds) return true;
    }
}
