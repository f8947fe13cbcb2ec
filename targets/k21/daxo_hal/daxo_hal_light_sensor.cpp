#include "targets/k21/daxo_hal/daxo_hal_light_sensor.h"

#include "lib/drivers/bh1730/bh1730.h"

bool daxo_hal_light_sensor_init(DaxoHalI2cBusHandle* handle) {
    return bh1730_init(handle);
}

bool daxo_hal_light_sensor_read_raw(DaxoHalI2cBusHandle* handle,
                                    DaxoHalLightSensorLightWavelength wavelength, uint16_t* value) {
    switch (wavelength) {
    case DaxoHalLightSensorLightWavelength600nm: return bh1730_read_raw_data0(handle, value);
    case DaxoHalLightSensorLightWavelength840nm: return bh1730_read_raw_data1(handle, value);
    }
    return false;
}

bool daxo_hal_light_sensor_read_lux(DaxoHalI2cBusHandle* handle, float* value) {
    return bh1730_read_lux(handle, value);
}

bool daxo_hal_light_sensor_sleep(DaxoHalI2cBusHandle* handle, bool sleep) {
    return bh1730_sleep_mode(handle, sleep);
}
