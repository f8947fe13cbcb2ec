/*
 * Tests the charger driver against a simulated charger: configuration, limits, identification,
 * readings, interrupts, bus faults and power switching. Driver calls go over the I2C bus, whose
 * lock the fixture holds for the whole test. Tests then look into the simulated registers
 * directly, which works even while a fault makes the bus refuse transfers.
 */
#include "lib/drivers/bq25798/bq25798.h"

#include <gmock/gmock.h>

#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"
#include "tests/unit/harness/kernel.h"

namespace {

using Fault = sim::I2cPart::Fault;
using testing::ElementsAre;

constexpr DaxoHalI2cBusHandle* kHandle = &daxo_hal_i2c_handle_1;

class Bq25798 : public testing::Test {
protected:
    std::vector<int> settings(std::initializer_list<uint8_t> numbers) const {
        // Held as int, since bytes would be printed as characters when a match fails.
        std::vector<int> values;
        for (const uint8_t number : numbers) values.push_back(charger.setting(number));
        return values;
    }

    const DaxoHalI2cLock lock{kHandle};
    sim::Charger& charger = test::device().board.charger;
};

TEST_F(Bq25798, ConfigurationAndLimitsArriveInItsRegisters) {
    EXPECT_TRUE(bq25798_init(kHandle));
    EXPECT_TRUE(test::wait_for_console("ret: 1 pn: 3 rev: 1"));
    EXPECT_TRUE(bq25798_set_cfg(kHandle));
    EXPECT_THAT(settings({0x10, 0x11, 0x12, 0x14, 0x17, 0x18, 0x28, 0x29, 0x2A, 0x2B, 0x2E}),
                ElementsAre(0x88, 0x00, 0x10, 0xB4, 0x72, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0x80));
    EXPECT_EQ(charger.input_limit_ma(), 500u);

    EXPECT_TRUE(bq25798_set_charge_voltage_limit(kHandle, 4100));
    EXPECT_TRUE(bq25798_set_charge_current_limit(kHandle, 1234));
    EXPECT_TRUE(bq25798_set_input_current_limit(kHandle, 3300));
    // Each limit fills two registers, high byte first, in steps of 10: 4100 becomes 410 or 0x019A,
    // and 3300 becomes 330 or 0x014A. For 1234 the remainder is dropped, which leaves 123.
    EXPECT_THAT(settings({1, 2, 3, 4, 6, 7}), ElementsAre(0x01, 0x9A, 0, 123, 0x01, 0x4A));
    EXPECT_DEATH(bq25798_set_charge_voltage_limit(kHandle, 4201), "daxo_assert failed");

    EXPECT_TRUE(bq25798_charge_enable(kHandle, false));
    // This is the value 0xA2, seen in the bus failure test below, with bit 0x20 cleared.
    EXPECT_EQ(charger.setting(0x0F), 0x82);
    EXPECT_FALSE(bq25798_is_charge_enabled(kHandle));
    EXPECT_TRUE(bq25798_reset(kHandle));
    EXPECT_TRUE(bq25798_is_charge_enabled(kHandle));
}

TEST_F(Bq25798, IsKnownByItsPartNumberWhateverItsRevision) {
    // The low three bits are the revision and the next three the part number: 0x1A gives part 3,
    // revision 2, and 0x22 gives part 4, revision 2. The latter is read without error (ret: 1) and
    // still refused.
    charger.part_information = 0x1A;
    EXPECT_TRUE(bq25798_init(kHandle));
    EXPECT_TRUE(test::wait_for_console("ret: 1 pn: 3 rev: 2"));
    charger.part_information = 0x22;
    EXPECT_FALSE(bq25798_init(kHandle));
    EXPECT_TRUE(test::wait_for_console("ret: 1 pn: 4 rev: 2"));
    charger.fault = Fault::Absent;
    EXPECT_FALSE(bq25798_init(kHandle));
    EXPECT_TRUE(test::wait_for_console("ret: 0 pn: 0 rev: 0"));
}

TEST_F(Bq25798, ReadingsFollowTheSupplyAndTheBattery) {
    bq25798_set_cfg(kHandle);
    Bq25798ChargerStatus status;
    ASSERT_TRUE(bq25798_get_charger_status(kHandle, &status));
    EXPECT_TRUE(status.vbus_present && status.vbat_present_stat);
    EXPECT_EQ(+status.chg_stat, Bq25798ChargerStatusChargeStatFast);

    charger.usb.set(false);
    charger.set_battery_mv(3750);
    charger.die_celsius = -1;
    Bq25798AdcValues adc;
    ASSERT_TRUE(bq25798_get_adc_values(kHandle, &adc));
    // With USB gone the battery feeds the system, so its current is negative and the system
    // voltage equals the battery's.
    EXPECT_THAT((std::vector<int>{adc.bat_v, adc.bat_i, adc.usb_v, adc.usb_i, adc.sys_v}),
                ElementsAre(3750, -200, 0, 0, 3750));
    EXPECT_NEAR(adc.temp_bat_pct, 59.2, 0.1);
    EXPECT_EQ(adc.temp_charger, -1);

    // Sets one bit in each of the two bytes, so both must be decoded, and in the right order.
    charger.fault_status = 0x0420;
    Bq25798ChargerFault fault;
    ASSERT_TRUE(bq25798_get_charger_fault(kHandle, &fault));
    EXPECT_TRUE(fault.vbat_ovp && fault.therm_shut && !fault.vbus_ovp);
}

TEST_F(Bq25798, OnlyTheCableInterrupts) {
    static int interrupts;
    daxo_hal_gpio_init_simple(&gpio_bq25798_irq, GpioModeInterruptFall);
    daxo_hal_gpio_add_int_callback(
        &gpio_bq25798_irq, [](void*) { ++interrupts; }, nullptr);
    bq25798_set_cfg(kHandle);

    uint32_t flags = 0;
    charger.set_battery_mv(4200);
    ASSERT_TRUE(bq25798_get_charger_irq_flags(kHandle, &flags));
    EXPECT_EQ(flags, Bq25798ChargerFlagChargeStatus);
    EXPECT_EQ(interrupts, 0);

    charger.usb.set(false);
    ASSERT_TRUE(bq25798_get_charger_irq_flags(kHandle, &flags));
    // The mask leaves out whatever else unplugging may flag, such as a change of charge status.
    EXPECT_EQ(flags & 0x1001, Bq25798ChargerFlagVbusPresent | Bq25798ChargerFlagVbusStatus);
    EXPECT_EQ(interrupts, 1);
}

TEST_F(Bq25798, BusFailuresAreReportedAndZeroNoRegister) {
    charger.fault = Fault::RefusesReads;
    EXPECT_FALSE(bq25798_init(kHandle));
    EXPECT_FALSE(bq25798_set_cfg(kHandle));
    EXPECT_FALSE(bq25798_charge_enable(kHandle, true));
    // These registers are changed by reading them first. If a failed read counted as 0, the write
    // would wipe their other bits, so they must keep their old values, such as 0x16 rather than
    // the configured 0xB4 in 0x14.
    EXPECT_THAT(settings({0x0F, 0x10, 0x12, 0x14}), ElementsAre(0xA2, 0x85, 0x00, 0x16));
    // These hold their configured values although reads fail; 50 is the input limit of 500 mA in
    // steps of 10.
    EXPECT_THAT(settings({0x17, 0x2E, 0x07}), ElementsAre(0x72, 0x80, 50));

    bq25798_power_switch(kHandle, Bq25798PowerOff);
    EXPECT_EQ(charger.setting(0x11), 0x05);
    EXPECT_TRUE(bq25798_adc_enable(kHandle, false));
    EXPECT_EQ(charger.setting(0x2E), 0x00);

    charger.fault = Fault::RefusesWrites;
    EXPECT_FALSE(bq25798_set_cfg(kHandle));
    EXPECT_FALSE(bq25798_set_input_current_limit(kHandle, 900));
}

TEST_F(Bq25798, ShipModeCutsThePowerOnlyWithoutUsb) {
    const auto switch_power = [](Bq25798PowerSwitch mode) {
        bq25798_power_switch(kHandle, mode);
        daxo_delay_ms(10);
    };
    bq25798_set_cfg(kHandle);
    switch_power(Bq25798PowerOff);
    // A death test runs its statement in a child process, so the simulated power cut ends only the
    // child and the test goes on with its charger unchanged.
    EXPECT_DEATH(switch_power(Bq25798PowerReset), "");
    charger.usb.set(false);
    EXPECT_DEATH(switch_power(Bq25798PowerOff), "");
}

}  // namespace
