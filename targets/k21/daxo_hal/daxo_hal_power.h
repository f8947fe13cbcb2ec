/// Resets, and the count of those who forbid sleep.
#pragma once

/// Forbids sleep until the matching exit. More than 255 holders, or an exit without an enter, stop
/// the system. Callable from threads and interrupts.
void daxo_hal_power_insomnia_enter();
void daxo_hal_power_insomnia_exit();

/// True while nobody forbids sleep.
bool daxo_hal_power_sleep_available();

[[noreturn]] void daxo_hal_power_reset();

/// Resets the radio co-processor, which takes 20 ms, or 170 ms into its serial boot loader.
void daxo_hal_power_reset_917(bool to_dfu);
