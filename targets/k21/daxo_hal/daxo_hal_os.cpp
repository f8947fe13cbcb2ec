#include "targets/k21/daxo_hal/daxo_hal_os.h"

#include <FreeRTOS.h>

#include <task.h>

#include "lib/daxo/daxo.h"
#include "ports/cpu.h"

namespace {

constexpr char kTag[] = "DaxoHalOs";

}  // namespace

void daxo_hal_os_init() {
    DAXO_LOG_I(kTag, "Init OK");
}

void daxo_hal_os_tick() {
    if (xTaskGetSchedulerState() != taskSCHEDULER_NOT_STARTED) xPortSysTickHandler();
}

/// The tick is never suppressed: the next one ends the sleep at the latest.
void vPortSuppressTicksAndSleep(TickType_t /*expected_idle_ticks*/) {
    cpu_wait_for_interrupt();
}

extern "C" void vApplicationIdleHook() {
    vPortSuppressTicksAndSleep(1);
}
