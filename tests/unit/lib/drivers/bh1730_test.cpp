/*
 * Checks the light sensor HAL against a simulated sensor on the I2C bus. The fixture initialises
 * the driver before each test. A test then sets light or a fault on the simulated part and reads
 * the result back through the HAL, after a delay in which the new light is measured.
 */
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_light_sensor.h"
#include "tests/unit/harness/kernel.h"

namespace {

constexpr DaxoHalI2cBusHandle* kHandle = &daxo_hal_i2c_handle_1;

class Bh1730 : public testing::Test {
protected:
    Bh1730() { EXPECT_TRUE(daxo_hal_light_sensor_init(kHandle)); }

    float measure() {
        daxo_delay_ms(103);
        // Starts at a value no measurement gives, so a read that succeeds without storing a result
        // is noticed.
        float lux = -1;
        EXPECT_TRUE(daxo_hal_light_sensor_read_lux(kHandle, &lux));
        return lux;
    }

    sim::LightSensor& sensor = test::device().board.light_sensor;
};

TEST_F(Bh1730, CountsGiveLuxByTheirRatio) {
    // Each row is visible counts, infrared counts and lux. Infrared 259 and 260 lie on either side
    // of a change of formula: one count costs 10.5 lux there, but about 2.7 below it. Without
    // visible counts there is no ratio, and the result is 0.
    const std::array<double, 3> cases[] = {
        {1000, 100, 1017.0},  {1000, 259, 582.33}, {1000, 260, 571.83}, {1000, 500, 365.61},
        {1000, 1000, 165.05}, {1000, 2000, 16.0},  {1000, 2130, 0},     {0, 500, 0},
    };
    for (const auto& [visible, infrared, lux] : cases) {
        sensor.set_light({visible, infrared});
        EXPECT_NEAR(measure(), lux, 0.02) << visible << " " << infrared;
    }
    sensor.set_lux(5000);
    EXPECT_NEAR(measure(), 5000, 2);
}

TEST_F(Bh1730, RawCountsAreThoseOfTheLastMeasurementBeforeSleep) {
    sensor.set_light({0x1234, 0x0567});
    measure();
    EXPECT_TRUE(daxo_hal_light_sensor_sleep(kHandle, true));
    sensor.set_lux(0);
    measure();

    uint16_t count = 0;
    const auto read = [&](unsigned wavelength) {
        return daxo_hal_light_sensor_read_raw(
            kHandle, DaxoHalLightSensorLightWavelength(wavelength), &count);
    };
    EXPECT_TRUE(read(0) && count == 0x1234);
    EXPECT_TRUE(read(1) && count == 0x0567);
    EXPECT_FALSE(read(2));

    EXPECT_TRUE(daxo_hal_light_sensor_sleep(kHandle, false));
    EXPECT_EQ(measure(), 0);
}

TEST_F(Bh1730, BusFailureChangesNothing) {
    float lux = -1;
    sensor.fault = sim::I2cPart::Fault::RefusesReads;
    EXPECT_FALSE(daxo_hal_light_sensor_read_lux(kHandle, &lux));
    EXPECT_EQ(lux, -1);
    EXPECT_FALSE(daxo_hal_light_sensor_sleep(kHandle, true));
    EXPECT_TRUE(sensor.measuring());

    sensor.fault = sim::I2cPart::Fault::Absent;
    EXPECT_FALSE(daxo_hal_light_sensor_init(kHandle));
}

}  // namespace
