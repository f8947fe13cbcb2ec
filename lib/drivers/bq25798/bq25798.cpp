#include "lib/drivers/bq25798/bq25798.h"

#include <span>

#include "lib/daxo/daxo.h"

namespace {

constexpr uint8_t kAddress = 0xD6;
constexpr uint32_t kTimeoutMs = 50;
constexpr uint32_t kPartNumber = 3;

constexpr uint32_t kLimitStep = 10;  ///< In mA or mV.
constexpr uint32_t kMostInputMa = 3300;
constexpr uint32_t kMostChargeMa = 5000;
constexpr uint32_t kMostChargeMv = 4200;
constexpr uint32_t kFirstInputLimitMa = 500;

constexpr float kThermistorPercentPerCount = 0.0976563f;
constexpr float kDieCelsiusPerCount = 0.5f;

/// Limits and ADC results are 16 bits, high byte first.
enum Bq25798Register : uint8_t {
    ChargeVoltageLimit = 0x01,
    ChargeCurrentLimit = 0x03,
    InputCurrentLimit = 0x06,
    TerminationControl = 0x09,
    ChargerControl0 = 0x0F,
    ChargerControl1 = 0x10,
    ChargerControl2 = 0x11,
    ChargerControl3 = 0x12,
    ChargerControl5 = 0x14,
    NtcControl0 = 0x17,
    NtcControl1 = 0x18,
    ChargerStatus = 0x1B,
    FaultStatus = 0x20,
    ChargerFlags = 0x22,
    ChargerMask0 = 0x28,
    ChargerMask1 = 0x29,
    ChargerMask2 = 0x2A,
    ChargerMask3 = 0x2B,
    AdcControl = 0x2E,
    AdcInputCurrent = 0x31,    ///< Then the battery's current and the input's voltage.
    AdcBatteryVoltage = 0x3B,  ///< Then the system's voltage, the thermistor and the die.
    PartInformation = 0x48,
};

constexpr uint8_t REG_RST = bit(6);  // TerminationControl
constexpr uint8_t EN_CHG = bit(5);   // ChargerControl0
constexpr Field WATCHDOG{0, 3};      // ChargerControl1
constexpr uint8_t WD_RST = bit(3);
constexpr uint8_t SDRV_DLY = bit(0);  // ChargerControl2. Set, it takes the delay away.
constexpr Field SDRV_CTRL{1, 2};
constexpr uint8_t PFM_FWD_DIS = bit(4);  // ChargerControl3
constexpr uint8_t EN_EXTILIM = bit(1);   // ChargerControl5
constexpr uint8_t EN_IBAT = bit(5);
constexpr uint8_t SFET_PRESENT = bit(7);
constexpr Field JEITA_ISETC{1, 2};  // NtcControl0
constexpr Field JEITA_ISETH{3, 2};
constexpr Field JEITA_VSET{5, 3};
constexpr Field BCOLD{1, 1};  // NtcControl1
constexpr Field BHOT{2, 2};
constexpr Field TS_WARM{4, 2};
constexpr Field TS_COOL{6, 2};
constexpr uint8_t ADC_EN = bit(7);  // AdcControl
constexpr Field DEV_REV{0, 3};      // PartInformation
constexpr Field PN{3, 3};

// The thresholds of the battery's temperature, named for their degrees Celsius.
constexpr uint32_t BCold_n10 = 0;
constexpr uint32_t TsCool_5 = 0;
constexpr uint32_t TsWarm_55 = 3;
constexpr uint32_t BHot_60 = 1;

constexpr uint8_t kAllBits = 0xFF;

/// Gives the bits of `mask` a new value.
struct Change {
    Bq25798Register reg;
    uint8_t mask;
    uint8_t value;
};

constexpr Change kBoardConfiguration[] = {
    {ChargerControl1, WD_RST | WATCHDOG.mask(), WD_RST},
    {ChargerMask0, kAllBits, kAllBits & ~Bq25798ChargerFlagVbusPresent},
    {ChargerMask1, kAllBits, kAllBits},
    {ChargerMask2, kAllBits, kAllBits},
    {ChargerMask3, kAllBits, kAllBits},
    {AdcControl, kAllBits, ADC_EN},
    {ChargerControl2, kAllBits, 0},
    {ChargerControl3, PFM_FWD_DIS, PFM_FWD_DIS},
    {ChargerControl5, EN_EXTILIM | EN_IBAT | SFET_PRESENT, EN_IBAT | SFET_PRESENT},
    {NtcControl0, kAllBits, JEITA_VSET(3) | JEITA_ISETH(2) | JEITA_ISETC(1)},
    {NtcControl1, kAllBits,
     TS_COOL(TsCool_5) | TS_WARM(TsWarm_55) | BHOT(BHot_60) | BCOLD(BCold_n10)},
};

bool read(DaxoHalI2cBusHandle* handle, Bq25798Register first, std::span<uint8_t> bytes) {
    daxo_assert(handle);
    return daxo_hal_i2c_read_mem(handle, kAddress, first, bytes.data(), bytes.size(), kTimeoutMs);
}

bool write(DaxoHalI2cBusHandle* handle, Bq25798Register reg, uint8_t value) {
    daxo_assert(handle);
    return daxo_hal_i2c_write_reg_8(handle, kAddress, reg, value, kTimeoutMs);
}

/// Writes nothing if the bits to keep cannot be read.
bool apply(DaxoHalI2cBusHandle* handle, const Change& change) {
    uint8_t old = 0;
    if (change.mask != kAllBits && !read(handle, change.reg, {&old, 1})) return false;
    return write(handle, change.reg, (old & ~change.mask) | change.value);
}

bool write_limit(DaxoHalI2cBusHandle* handle, Bq25798Register reg, uint32_t value, uint32_t most) {
    daxo_assert(handle && value <= most);
    return daxo_hal_i2c_write_reg_16(handle, kAddress, reg, value / kLimitStep, kTimeoutMs);
}

uint16_t word(std::span<const uint8_t> bytes, size_t index) {
    return bytes[2 * index] << 8 | bytes[2 * index + 1];
}

}  // namespace

bool bq25798_init(DaxoHalI2cBusHandle* handle) {
    uint8_t part = 0;
    const bool answered = read(handle, PartInformation, {&part, 1});
    DAXO_LOG_I("bq25798", "ret: %u pn: %u rev: %u", unsigned{answered}, unsigned(PN.of(part)),
               unsigned(DEV_REV.of(part)));
    return answered && PN.of(part) == kPartNumber;
}

bool bq25798_reset(DaxoHalI2cBusHandle* handle) {
    return write(handle, TerminationControl, REG_RST);
}

bool bq25798_set_cfg(DaxoHalI2cBusHandle* handle) {
    bool all_applied = true;
    for (const Change& change : kBoardConfiguration) all_applied &= apply(handle, change);
    return bq25798_set_input_current_limit(handle, kFirstInputLimitMa) && all_applied;
}

bool bq25798_adc_enable(DaxoHalI2cBusHandle* handle, bool enabled) {
    return write(handle, AdcControl, enabled ? ADC_EN : 0);
}

bool bq25798_get_charger_status(DaxoHalI2cBusHandle* handle, Bq25798ChargerStatus* status) {
    daxo_assert(status);
    return read(handle, ChargerStatus, status->data);
}

bool bq25798_get_charger_fault(DaxoHalI2cBusHandle* handle, Bq25798ChargerFault* fault) {
    daxo_assert(fault);
    return read(handle, FaultStatus, fault->data);
}

bool bq25798_get_charger_irq_flags(DaxoHalI2cBusHandle* handle, uint32_t* flags) {
    daxo_assert(flags);
    uint8_t bytes[4];
    if (!read(handle, ChargerFlags, bytes)) return false;
    *flags = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
    return true;
}

bool bq25798_get_adc_values(DaxoHalI2cBusHandle* handle, Bq25798AdcValues* values) {
    daxo_assert(values);
    uint8_t first[6];
    if (!read(handle, AdcInputCurrent, first)) return false;
    values->usb_i = word(first, 0);
    values->bat_i = static_cast<int16_t>(word(first, 1));
    values->usb_v = word(first, 2);

    uint8_t second[8];
    if (!read(handle, AdcBatteryVoltage, second)) return false;
    values->bat_v = word(second, 0);
    values->sys_v = word(second, 1);
    values->temp_bat_pct = word(second, 2) * kThermistorPercentPerCount;
    values->temp_charger = static_cast<int16_t>(word(second, 3)) * kDieCelsiusPerCount;
    return true;
}

bool bq25798_set_input_current_limit(DaxoHalI2cBusHandle* handle, uint32_t value_ma) {
    return write_limit(handle, InputCurrentLimit, value_ma, kMostInputMa);
}

bool bq25798_set_charge_current_limit(DaxoHalI2cBusHandle* handle, uint32_t value_ma) {
    return write_limit(handle, ChargeCurrentLimit, value_ma, kMostChargeMa);
}

bool bq25798_set_charge_voltage_limit(DaxoHalI2cBusHandle* handle, uint32_t value_mv) {
    return write_limit(handle, ChargeVoltageLimit, value_mv, kMostChargeMv);
}

bool bq25798_charge_enable(DaxoHalI2cBusHandle* handle, bool enabled) {
    return apply(handle, {ChargerControl0, EN_CHG, enabled ? EN_CHG : uint8_t{0}});
}

bool bq25798_is_charge_enabled(DaxoHalI2cBusHandle* handle) {
    uint8_t control;
    return read(handle, ChargerControl0, {&control, 1}) && (control & EN_CHG);
}

void bq25798_power_switch(DaxoHalI2cBusHandle* handle, Bq25798PowerSwitch mode) {
    daxo_assert(mode <= Bq25798PowerReset);
    // Switching matters more than a failed read, and the configuration leaves this register at 0.
    uint8_t control = 0;
    read(handle, ChargerControl2, {&control, 1});
    write(handle, ChargerControl2, (control & ~SDRV_CTRL.mask()) | SDRV_CTRL(mode) | SDRV_DLY);
}
