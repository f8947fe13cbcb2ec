/// The ambient light, measured once a second. A sensor that does not answer at the start is never
/// asked again, and the state stays at 1 lux.
#pragma once

#include <cstdint>

struct DaxoState;
struct LightSensor;

inline constexpr char RECORD_LIGHT_SENSOR[] = "light_sensor";

inline constexpr uint8_t kLightSensorMaxLevel = 15;

/// From 1 to 10000 lux.
struct LightSensorLuxLevel {
    float mean;  ///< Of the last five readings.
    float instant;
};

/// The mean on a logarithmic scale: 0 at 1 lux, `kLightSensorMaxLevel` at 10000.
struct LightSensorLevel {
    uint8_t val;
};

struct LightSensorState {
    LightSensorLuxLevel lux;
    LightSensorLevel level;
};

enum LightSensorLightWavelength : uint8_t {
    LightSensorLightWavelength600nm,
    LightSensorLightWavelength840nm,
};

/// The observable `LightSensorState`, set on the sensor's thread after every good reading.
DaxoState* light_sensor_get_state(LightSensor* instance);

// These two use the I2C bus on the caller's thread, and are false when the sensor does not answer.

bool light_sensor_get_raw_data(LightSensor* instance, LightSensorLightWavelength wavelength,
                               uint16_t* raw);
bool light_sensor_sleep(LightSensor* instance, bool sleep);
