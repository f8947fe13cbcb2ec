#include "targets/k21/daxo_hal/daxo_hal_cpu.h"

#include "targets/k21/chip/cortex.h"
#include "targets/k21/daxo_hal/daxo_hal_clock.h"

uint32_t daxo_hal_cpu_get_cycle_count() {
    return DWT->CYCCNT.read();
}

uint32_t daxo_hal_cpu_get_cycles_per_us() {
    return SystemCoreClock / 1'000'000;
}
