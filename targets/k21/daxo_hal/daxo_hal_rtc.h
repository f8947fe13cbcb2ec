/// The real-time clock, which keeps UTC across resets. Any thread, never an interrupt.
#pragma once

#include <ctime>

#include "lib/datetime/datetime.h"

/// Puts the clock on the 32.768 kHz crystal, resetting the backup domain if it was not.
void daxo_hal_rtc_init_early();
void daxo_hal_rtc_deinit_early();

/// A clock that was never set starts at 2026-01-01 00:00:00.
void daxo_hal_rtc_init();

/// Resolves 1/256 s.
DateTimeMs daxo_hal_rtc_get_datetime();

/// False, with the clock left alone, for a year outside 2000 to 2099.
bool daxo_hal_rtc_set_datetime(const DateTimeMs* datetime);

/// Seconds and milliseconds since 1970.
time_t daxo_hal_rtc_get_timestamp();
time_t daxo_hal_rtc_get_timestamp_ms();
