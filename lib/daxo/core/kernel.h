/// Time, delays and critical sections.
#pragma once

#include "lib/daxo/core/base.h"

/// True in an interrupt, and with interrupts masked once the scheduler has started.
bool daxo_kernel_is_irq_or_masked();

/// True once the scheduler has started, except while it is suspended.
bool daxo_kernel_is_running();

constexpr uint32_t daxo_kernel_get_tick_frequency() {
    return 1000;
}

constexpr uint32_t daxo_ms_to_ticks(uint32_t ms) {
    return ms;
}

/// Ticks since the scheduler started. Wraps after 49 days, so compare differences. Any context.
uint32_t daxo_get_tick();

/// The same count without the wrap, for uptime and far deadlines. Any context.
uint64_t daxo_get_uptime_ms();

/// Sleeps until `ticks` tick interrupts have come; 0 yields. Threads only, and not the idle thread.
void daxo_delay_tick(uint32_t ticks);

/// Lets at least `ms` pass: asleep in a thread, spinning anywhere else. 0 yields.
void daxo_delay_ms(uint32_t ms);

/// Spins on the cycle counter, for less than one turn of it (26.8 s at 160 MHz). Any context.
void daxo_delay_us(uint32_t us);

/// What `__daxo_critical_exit` has to undo.
struct __DaxoCriticalInfo {
    uint32_t isrm;
    bool from_isr;
    bool kernel_running;
};

/// Prefer `daxo::CriticalSection`.
__DaxoCriticalInfo __daxo_critical_enter();
void __daxo_critical_exit(__DaxoCriticalInfo info);

namespace daxo {

/// Holds back thread switches and every interrupt that may call the runtime, for its scope.
/// Nests, and works in any context. Keep it short and never wait inside.
class [[nodiscard]] CriticalSection {
public:
    CriticalSection() : info_(__daxo_critical_enter()) {}
    ~CriticalSection() { __daxo_critical_exit(info_); }

    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

private:
    __DaxoCriticalInfo info_;
};

}  // namespace daxo
