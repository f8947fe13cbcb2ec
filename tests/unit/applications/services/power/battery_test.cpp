#include "applications/services/power/battery.h"

#include <gmock/gmock.h>

#include "applications/services/power/calibration.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

using namespace std::string_literals;

TEST(PowerBattery, TheBuiltInTableGivesTheNearestPoint) {
    const struct {
        int32_t mv, ma;
        int percent;
    } kCases[] = {
        {3026, 0, 0},     {4173, 0, 100},    {3700, 0, 45},     {3686, 0, 40},
        {3687, 1, 45},    {3687, 2, 40},     {3336, -3000, 50}, {3990, 3000, 50},
        {3990, 3200, 50}, {3336, -9000, 50}, {3545, -1500, 50}, {0, 0, 0},
    };
    for (const auto [mv, ma, percent] : kCases) {
        EXPECT_EQ(power_get_battery_charge(power_get_crude_calibration(), mv, ma), percent)
            << mv << " mV, " << ma << " mA";
    }
}

std::string calibration_header(uint16_t range, uint16_t points, uint16_t rows, char version = 0) {
    const uint16_t fields[] = {5, range, points, rows};
    return "kvzbcal"s + version +
           std::string(reinterpret_cast<const char*>(fields), sizeof(fields));
}

TEST(PowerBattery, LoadsACalibrationFile) {
    test::start_storage();
    // 3000, 3400, 3390, 3800 and 4200 mV.
    test::write_file("/ext/five",
                     calibration_header(1000, 5, 1) + "\xB8\x0B\x48\x0D\xF6\xD8\x0E\x68\x10");
    test::write_file("/ext/four",
                     calibration_header(1000, 4, 1) + "\xB8\x0B\x48\x0D\xD8\x0E\x68\x10 more");

    const PowerBatCalibration* five = power_load_bat_calibration("/ext/five");
    const PowerBatCalibration* four = power_load_bat_calibration("/ext/four");
    ASSERT_TRUE(five && four);
    EXPECT_EQ(power_get_battery_charge(five, 3390, -500), 50);
    EXPECT_EQ(power_get_battery_charge(five, 3800, 500), 75);
    EXPECT_EQ(power_get_battery_charge(four, 4200, 0), 99);
    EXPECT_TRUE(test::wait_for_console("-1000mA<=I<=1000mA, Istep=2000mA, %step=20%, tol=+/-5%"));
}

TEST(PowerBattery, ANewDeviceIsCalibratedForANominalBattery) {
    test::start_storage();
    const auto* loaded =
        power_load_bat_calibration("/bkp/recovery/resources/power/factory.bat_cal");
    ASSERT_TRUE(loaded);
    const auto curves = [](const PowerBatCalibration* cal) {
        return std::vector(cal->curves,
                           cal->curves + (cal->percent_points + 4) * cal->current_points);
    };
    EXPECT_EQ(curves(loaded), curves(power_get_crude_calibration()));
    EXPECT_EQ(loaded->current_range, 3000);
}

TEST(PowerBattery, RefusesABadCalibrationFile) {
    const std::string curves(70'000, '\1');
    const std::pair<std::string, std::string> kCases[] = {
        {"kvzbcal", "Incomplete header"},
        {"x" + calibration_header(1000, 4, 1) + curves, "Signature mismatch"},
        {calibration_header(1000, 4, 1, 1), "Unsupported version"},
        {calibration_header(1000, 3, 1) + curves, "Too few points or no current range"},
        {calibration_header(1000, 4, 0) + curves, "Too few points or no current range"},
        {calibration_header(0, 4, 1) + curves, "Too few points or no current range"},
        {calibration_header(1000, 4, 1) + "1234567", "Incomplete curves"},
        {calibration_header(1000, 65535, 65535) + curves, "Incomplete curves"},
        {calibration_header(1000, 65535, 1) + curves, "Curves too large"},
    };
    test::start_storage();
    int number = 0;
    for (const auto& [content, complaint] : kCases) {
        const std::string path = "/ext/cal" + std::to_string(number++);
        test::write_file(path, content);
        EXPECT_EQ(power_load_bat_calibration(path.c_str()), nullptr) << path;
        EXPECT_TRUE(test::wait_for_console(complaint + ": " + path)) << path;
    }
}

TEST(PowerBattery, TheChargeMovesSlowlyAndOnlyWithTheCurrent) {
    power::ChargeFilter filter;
    EXPECT_EQ(filter.update(50, 0), 50);
    EXPECT_EQ(filter.update(90, 0), 50);
    EXPECT_EQ(filter.update(10, 100), 50);
    EXPECT_EQ(filter.update(90, 100), 52);
    EXPECT_EQ(filter.update(12, -100), 50);
}

TEST(PowerBattery, StatesHaveHysteresis) {
    const struct {
        uint8_t charge;
        bool charging;
        std::string_view state;
    } kSteps[] = {
        {12, false, "Normal"}, {11, false, "Low"},     {18, false, "Low"},
        {19, false, "Normal"}, {1, false, "Critical"}, {8, false, "Critical"},
        {9, false, "Low"},     {2, false, "Low"},      {1, false, "Critical"},
        {19, false, "Normal"}, {0, false, "Critical"}, {0, true, "Normal"},
    };
    PowerBatteryState state = PowerBatteryStateNormal;
    for (const auto& step : kSteps) {
        state = power::next_battery_state(state, step.charge, step.charging);
        EXPECT_EQ(power_battery_state_to_string(state), step.state) << &step - kSteps;
    }
}

// At 25 degrees the thermistor has 10 kOhm, and at 0 degrees, by its B value, 28.2 kOhm.
TEST(PowerBattery, ConvertsTheThermistorsReading) {
    EXPECT_NEAR(power_get_temperature_battery_celsius(59.22f), 25.0f, 0.1f);
    EXPECT_NEAR(power_get_temperature_battery_celsius(74.03f), 0.0f, 0.1f);
}

}  // namespace
