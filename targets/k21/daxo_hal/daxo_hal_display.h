/// The front display's power line: an open-drain output whose level is also watched.
#pragma once

#include "targets/k21/daxo_hal/daxo_hal_gpio.h"

/// Leaves the output latch as it is.
void daxo_hal_display_power_pin_init();

/// Lets the line go high, or pulls it low. Like reading, callable from interrupts.
void daxo_hal_display_power_enable();
void daxo_hal_display_power_disable();
bool daxo_hal_display_power_pin_read();

/// Once for the whole run. `cb` sees every edge, also those of enabling and disabling.
void daxo_hal_display_power_pin_attach_callback(GpioExtiCallback cb, void* ctx);
void daxo_hal_display_power_pin_interrupt_enable();
void daxo_hal_display_power_pin_interrupt_disable();
