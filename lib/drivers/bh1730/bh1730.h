/// The BH1730 ambient light sensor.
///
/// Each call acquires `handle` for its whole exchange, so the caller must not hold it. A bus
/// failure gives false and leaves `*value` alone.
#pragma once

#include "targets/k21/daxo_hal/daxo_hal_i2c.h"

/// Starts continuous measurement at gain 1, with 102.6 ms for each.
bool bh1730_init(DaxoHalI2cBusHandle* handle);
bool bh1730_sleep_mode(DaxoHalI2cBusHandle* handle, bool sleep);

/// The counts of the visible and of the infrared channel.
bool bh1730_read_raw_data0(DaxoHalI2cBusHandle* handle, uint16_t* value);
bool bh1730_read_raw_data1(DaxoHalI2cBusHandle* handle, uint16_t* value);

bool bh1730_read_lux(DaxoHalI2cBusHandle* handle, float* value);
