/// The clock tree.
#pragma once

#include <cstdint>

enum DaxoHalClockHW : unsigned {
    DaxoHalClockHwSdMmc12,
    DaxoHalClockHwSAI1,
};

/// The processor's clock in Hz: 4 MHz from reset, 160 MHz after `daxo_hal_clock_init`.
extern "C" uint32_t SystemCoreClock;

/// Starts SysTick on the clock that the chip wakes up with, its interrupt off.
void daxo_hal_clock_init_early();
void daxo_hal_clock_deinit_early();

/// Switches to the PLL and turns the tick interrupt on. A dead crystal stalls it.
void daxo_hal_clock_init();

/// The kernel clock of `hw` in Hz. Stops the system unless `hw` runs from PLL1's P output.
uint32_t daxo_hal_clock_get_freq(DaxoHalClockHW hw);
