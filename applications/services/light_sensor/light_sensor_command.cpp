#include "lib/cli/command.h"
#include "targets/k21/daxo_hal/daxo_hal_light_sensor.h"

void cli_command_light_sensor(PipeSide*, DaxoString*, void*) {
    DaxoHalI2cBusHandle* bus = &daxo_hal_i2c_handle_1;
    uint16_t visible, infrared;
    float lux;
    if (!daxo_hal_light_sensor_read_raw(bus, DaxoHalLightSensorLightWavelength600nm, &visible) ||
        !daxo_hal_light_sensor_read_raw(bus, DaxoHalLightSensorLightWavelength840nm, &infrared) ||
        !daxo_hal_light_sensor_read_lux(bus, &lux)) {
        printf("Error: Can't reach sensor via I2C.\r\n");
        return;
    }
    printf("data0: %d\r\ndata1: %d\r\nlux  : %.2f\r\n", visible, infrared, double{lux});
}
