/// The processor's cycle counter. Callable from any context.
#pragma once

#include <cstdint>

/// Free-running; wraps every 26.8 s at full speed.
extern "C" uint32_t daxo_hal_cpu_get_cycle_count();

uint32_t daxo_hal_cpu_get_cycles_per_us();
