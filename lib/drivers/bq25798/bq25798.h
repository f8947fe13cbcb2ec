/// The BQ25798 battery charger.
///
/// The caller holds `handle` around each series of calls. A bus failure gives false, and nothing is
/// retried. A null pointer or a limit above its maximum stops the system.
#pragma once

#include "targets/k21/daxo_hal/daxo_hal_i2c.h"

enum Bq25798ChargerStatusVbusStat : uint8_t {
    Bq25798ChargerStatusVbusStatNoInput = 0,
    Bq25798ChargerStatusVbusStatSdp = 1,
    Bq25798ChargerStatusVbusStatCdp = 2,
    Bq25798ChargerStatusVbusStatDcp = 3,
    Bq25798ChargerStatusVbusStatHVDCP = 4,
    Bq25798ChargerStatusVbusStatUnknown = 5,
    Bq25798ChargerStatusVbusStatNonStandard = 6,
    Bq25798ChargerStatusVbusStatOtg = 7,
    Bq25798ChargerStatusVbusStatNotQualified = 8,
    Bq25798ChargerStatusVbusStatVbus = 11,
    Bq25798ChargerStatusVbusStatBackup = 12,
};

enum Bq25798ChargerStatusChargeStat : uint8_t {
    Bq25798ChargerStatusChargeStatNot = 0,
    Bq25798ChargerStatusChargeStatTrickle = 1,
    Bq25798ChargerStatusChargeStatPre = 2,
    Bq25798ChargerStatusChargeStatFast = 3,
    Bq25798ChargerStatusChargeStatTaper = 4,
    Bq25798ChargerStatusChargeStatTopOff = 6,
    Bq25798ChargerStatusChargeStatTermination = 7,
};

enum Bq25798ChargerStatusIco : uint8_t {
    Bq25798ChargerStatusIcoDisabled = 0,
    Bq25798ChargerStatusIcoOptimization = 1,
    Bq25798ChargerStatusIcoMaximum = 2,
};

/// The status registers 0x1B to 0x1F.
union Bq25798ChargerStatus {
    uint8_t data[5];
    struct {
        bool vbus_present : 1;
        bool ac1_present : 1;
        bool ac2_present : 1;
        bool power_good : 1;
        uint8_t : 1;
        bool wd : 1;
        bool vindpm_votg : 1;
        bool iindpm_iotg : 1;

        bool bc1_2_done_stat : 1;
        Bq25798ChargerStatusVbusStat vbus_stat : 4;
        Bq25798ChargerStatusChargeStat chg_stat : 3;

        bool vbat_present_stat : 1;
        bool dpdm_stat : 1;
        bool treg_stat : 1;
        uint8_t : 3;
        Bq25798ChargerStatusIco ico_stat : 2;

        uint8_t : 1;
        bool prechg_timer_stat : 1;
        bool trichg_timer_stat : 1;
        bool chg_timer_stat : 1;
        bool vsys_stat : 1;
        bool adc_done_stat : 1;
        bool acrb1_stat : 1;
        bool acrb2_stat : 1;

        bool ts_hot_stat : 1;
        bool ts_warm_stat : 1;
        bool ts_cool_stat : 1;
        bool ts_cold_stat : 1;
        bool vbat_otg_low_stat : 1;
    };
};
static_assert(sizeof(Bq25798ChargerStatus) == 5);

/// The fault registers 0x20 and 0x21.
union Bq25798ChargerFault {
    uint8_t data[2];
    struct {
        bool vac1_ovp : 1;
        bool vac2_ovp : 1;
        bool conv_ocp : 1;
        bool ibat_ocp : 1;
        bool ibus_ocp : 1;
        bool vbat_ovp : 1;
        bool vbus_ovp : 1;
        bool ibat_reg : 1;

        uint8_t : 2;
        bool therm_shut : 1;
        uint8_t : 1;
        bool otg_uvp : 1;
        bool otg_ovp : 1;
        bool vsys_ovp : 1;
        bool vsys_short : 1;
    };
};
static_assert(sizeof(Bq25798ChargerFault) == 2);

/// What has changed since the flags were last read.
enum Bq25798ChargerFlag : uint32_t {
    Bq25798ChargerFlagVbusPresent = bit(0),
    Bq25798ChargerFlagAC1Present = bit(1),
    Bq25798ChargerFlagAC2Present = bit(2),
    Bq25798ChargerFlagPowerGood = bit(3),
    Bq25798ChargerFlagPoorSrc = bit(4),
    Bq25798ChargerFlagWd = bit(5),
    Bq25798ChargerFlagVindpmVotg = bit(6),
    Bq25798ChargerFlagIindpmIotg = bit(7),
    Bq25798ChargerFlagBC12Done = bit(8),
    Bq25798ChargerFlagVbatPresent = bit(9),
    Bq25798ChargerFlagThermReg = bit(10),
    Bq25798ChargerFlagVbusStatus = bit(12),
    Bq25798ChargerFlagICOStatus = bit(14),
    Bq25798ChargerFlagChargeStatus = bit(15),
    Bq25798ChargerFlagTopOffTmr = bit(16),
    Bq25798ChargerFlagPreChgTmr = bit(17),
    Bq25798ChargerFlagTrickleChgTmr = bit(18),
    Bq25798ChargerFlagFastChgTmr = bit(19),
    Bq25798ChargerFlagVsysMinReg = bit(20),
    Bq25798ChargerFlagAdcDone = bit(21),
    Bq25798ChargerFlagDpDmDone = bit(22),
    Bq25798ChargerFlagTsHot = bit(24),
    Bq25798ChargerFlagTsWarm = bit(25),
    Bq25798ChargerFlagTsCool = bit(26),
    Bq25798ChargerFlagTsCold = bit(27),
    Bq25798ChargerFlagVbatOtgLow = bit(28),
};

/// Voltages in mV, currents in mA.
struct Bq25798AdcValues {
    uint16_t bat_v;
    int16_t bat_i;  ///< Positive while charging.
    uint16_t usb_v;
    uint16_t usb_i;
    uint16_t sys_v;
    float temp_bat_pct;  ///< The thermistor's share of its divider.
    float temp_charger;  ///< Of the die, in degrees Celsius.
};

enum Bq25798PowerSwitch : unsigned {
    Bq25798PowerIdle,
    Bq25798PowerShutdown,
    Bq25798PowerOff,  ///< Ship mode.
    Bq25798PowerReset,
};

/// True when the chip answers with the right part number.
bool bq25798_init(DaxoHalI2cBusHandle* handle);

/// Returns the registers to their defaults.
bool bq25798_reset(DaxoHalI2cBusHandle* handle);

/// The board's configuration: no watchdog, continuous ADC, 500 mA input, and an interrupt for
/// `Bq25798ChargerFlagVbusPresent` alone. Every step is tried, even after one has failed.
bool bq25798_set_cfg(DaxoHalI2cBusHandle* handle);

bool bq25798_adc_enable(DaxoHalI2cBusHandle* handle, bool enabled);

bool bq25798_get_charger_status(DaxoHalI2cBusHandle* handle, Bq25798ChargerStatus* status);
bool bq25798_get_charger_fault(DaxoHalI2cBusHandle* handle, Bq25798ChargerFault* fault);

/// Gives bits of `Bq25798ChargerFlag`. Reading clears them.
bool bq25798_get_charger_irq_flags(DaxoHalI2cBusHandle* handle, uint32_t* flags);

/// After a failure some members may be new and others not.
bool bq25798_get_adc_values(DaxoHalI2cBusHandle* handle, Bq25798AdcValues* values);

/// Rounded down to steps of 10, and at most 3300 mA, 5000 mA and 4200 mV.
bool bq25798_set_input_current_limit(DaxoHalI2cBusHandle* handle, uint32_t value_ma);
bool bq25798_set_charge_current_limit(DaxoHalI2cBusHandle* handle, uint32_t value_ma);
bool bq25798_set_charge_voltage_limit(DaxoHalI2cBusHandle* handle, uint32_t value_mv);

bool bq25798_charge_enable(DaxoHalI2cBusHandle* handle, bool enabled);

/// False also when the bus fails.
bool bq25798_is_charge_enabled(DaxoHalI2cBusHandle* handle);

/// Acts at once. While USB supplies the board the chip ignores shutdown and ship mode.
void bq25798_power_switch(DaxoHalI2cBusHandle* handle, Bq25798PowerSwitch mode);
