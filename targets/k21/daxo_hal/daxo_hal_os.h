/// The kernel's tick and its idle thread.
#pragma once

void daxo_hal_os_init();

/// Passes a SysTick interrupt on to the kernel, or drops it before the scheduler has started.
void daxo_hal_os_tick();
