/// The ambient light sensor. Each call acquires `handle` itself, and is false when the bus fails.
#pragma once

#include "targets/k21/daxo_hal/daxo_hal_i2c.h"

enum DaxoHalLightSensorLightWavelength : unsigned {
    DaxoHalLightSensorLightWavelength600nm,
    DaxoHalLightSensorLightWavelength840nm,
};

/// Starts measuring, about ten times a second.
bool daxo_hal_light_sensor_init(DaxoHalI2cBusHandle* handle);

/// False also for an unknown wavelength.
bool daxo_hal_light_sensor_read_raw(DaxoHalI2cBusHandle* handle,
                                    DaxoHalLightSensorLightWavelength wavelength, uint16_t* value);

bool daxo_hal_light_sensor_read_lux(DaxoHalI2cBusHandle* handle, float* value);
bool daxo_hal_light_sensor_sleep(DaxoHalI2cBusHandle* handle, bool sleep);
