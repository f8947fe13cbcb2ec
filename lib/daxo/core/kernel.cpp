#include "lib/daxo/core/kernel.h"

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/task.h"
#include "targets/k21/daxo_hal/daxo_hal_cpu.h"

namespace {

static_assert(configTICK_RATE_HZ == daxo_kernel_get_tick_frequency());
static_assert(portMAX_DELAY == DaxoWaitForever);

uint64_t uptime_ms;

}  // namespace

extern "C" void vApplicationTickHook() {
    ++uptime_ms;
}

bool daxo_kernel_is_irq_or_masked() {
    return cpu_in_interrupt() || (cpu_interrupts_masked() && daxo::scheduler_started());
}

bool daxo_kernel_is_running() {
    return xTaskGetSchedulerState() == taskSCHEDULER_RUNNING;
}

uint32_t daxo_get_tick() {
    return daxo_kernel_is_irq_or_masked() ? xTaskGetTickCountFromISR() : xTaskGetTickCount();
}

uint64_t daxo_get_uptime_ms() {
    daxo::CriticalSection critical;
    return uptime_ms;
}

void daxo_delay_tick(uint32_t ticks) {
    daxo_check(!daxo_kernel_is_irq_or_masked());
    daxo_check(!daxo::in_idle_task());
    if (ticks == 0) {
        taskYIELD();
    } else {
        vTaskDelay(ticks);
    }
}

void daxo_delay_ms(uint32_t ms) {
    if (daxo_kernel_is_irq_or_masked() || !daxo_kernel_is_running()) {
        // In steps, since the cycle counter cannot span every delay that can be asked for here.
        for (; ms > 0; --ms) daxo_delay_us(1000);
        return;
    }
    // The first tick comes after less than a millisecond.
    daxo_delay_tick(ms > 0 && ms < DaxoWaitForever - 1 ? ms + 1 : ms);
}

void daxo_delay_us(uint32_t us) {
    const uint32_t cycles_per_us = daxo_hal_cpu_get_cycles_per_us();
    daxo_check(us < UINT32_MAX / cycles_per_us);

    const uint32_t start = daxo_hal_cpu_get_cycle_count();
    while (daxo_hal_cpu_get_cycle_count() - start < us * cycles_per_us) {
    }
}

__DaxoCriticalInfo __daxo_critical_enter() {
    __DaxoCriticalInfo info{
        .isrm = 0,
        .from_isr = cpu_in_interrupt() || cpu_interrupts_masked(),
        .kernel_running = daxo::scheduler_started(),
    };
    if (info.from_isr) {
        info.isrm = taskENTER_CRITICAL_FROM_ISR();
    } else if (info.kernel_running) {
        taskENTER_CRITICAL();
    } else {
        cpu_mask_interrupts();
    }
    return info;
}

void __daxo_critical_exit(__DaxoCriticalInfo info) {
    if (info.from_isr) {
        taskEXIT_CRITICAL_FROM_ISR(info.isrm);
    } else if (info.kernel_running) {
        taskEXIT_CRITICAL();
    } else {
        cpu_unmask_interrupts();
    }
}
