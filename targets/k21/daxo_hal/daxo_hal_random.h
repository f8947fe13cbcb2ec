/// The hardware random generator. Any thread, never an interrupt.
#pragma once

#include <cstdint>

/// Also seeds `rand`.
void daxo_hal_random_init();

uint32_t daxo_hal_random_get();

/// A null or empty buffer stops the system.
void daxo_hal_random_fill_buf(uint8_t* buf, uint32_t len);
