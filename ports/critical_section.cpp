// The half of the kernel port that is the same on both targets.
#include "ports/scheduler.h"

namespace {

// Until the scheduler starts the depth never reaches zero, so once a kernel object has been made
// the interrupts that may call the kernel stay masked.
constexpr uint32_t kDepthBeforeScheduler = 0x8000'0000;

uint32_t critical_depth = kDepthBeforeScheduler;

}  // namespace

uint32_t port_switch_level = 0;

void vPortEnterCritical() {
    port_raise_mask();
    ++critical_depth;
}

void vPortExitCritical() {
    configASSERT(critical_depth != 0);
    if (--critical_depth == 0) port_restore_mask(0);
}

void xPortSysTickHandler() {
    const uint32_t mask = port_raise_mask();
    if (xTaskIncrementTick()) port_pend_switch();
    port_restore_mask(mask);
}

BaseType_t xPortStartScheduler() {
    const uint32_t priorities = cpu_load<uint32_t>(kShpr3Address);
    cpu_store<uint32_t>(kShpr3Address, priorities | kShpr3PendSvAndSysTickLowest);
    // Read back, since the core keeps only the upper bits that it implements.
    port_switch_level = cpu_load<uint32_t>(kShpr3Address) >> kShpr3PendSvShift & 0xFF;
    critical_depth = 0;
    port_start_first_task();
}

void vPortEndScheduler() {
    vAssertCalled();
}
