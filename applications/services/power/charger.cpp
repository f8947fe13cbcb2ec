#include "applications/services/power/charger.h"

#include "lib/daxo/daxo.h"

namespace power {
namespace {

constexpr char kTag[] = "Power";
constexpr DaxoHalI2cBusHandle* kBus = &daxo_hal_i2c_handle_1;
constexpr uint32_t kChargeVoltageMv = 4200;

struct FlagRow {
    Bq25798ChargerFlag flag;
    const char* name;
};

constexpr FlagRow kFlags[] = {
    {Bq25798ChargerFlagVbusPresent, "Vbus present"},
    {Bq25798ChargerFlagAC1Present, "AC1 present"},
    {Bq25798ChargerFlagAC2Present, "AC2 present"},
    {Bq25798ChargerFlagPowerGood, "Power good"},
    {Bq25798ChargerFlagPoorSrc, "Poor source"},
    {Bq25798ChargerFlagWd, "Watchdog"},
    {Bq25798ChargerFlagVindpmVotg, "Vindpm Votg"},
    {Bq25798ChargerFlagIindpmIotg, "Iindpm Iotg"},
    {Bq25798ChargerFlagBC12Done, "BC1.2 done"},
    {Bq25798ChargerFlagVbatPresent, "Vbat present"},
    {Bq25798ChargerFlagThermReg, "Thermal regulation"},
    {Bq25798ChargerFlagVbusStatus, "Vbus status"},
    {Bq25798ChargerFlagICOStatus, "ICO status"},
    {Bq25798ChargerFlagChargeStatus, "Charge status"},
    {Bq25798ChargerFlagTopOffTmr, "Top off timer"},
    {Bq25798ChargerFlagPreChgTmr, "Pre charge timer"},
    {Bq25798ChargerFlagTrickleChgTmr, "Trickle charge timer"},
    {Bq25798ChargerFlagFastChgTmr, "Fast charge timer"},
    {Bq25798ChargerFlagVsysMinReg, "Vsys min regulation"},
    {Bq25798ChargerFlagAdcDone, "ADC done"},
    {Bq25798ChargerFlagDpDmDone, "DP DM done"},
    {Bq25798ChargerFlagTsHot, "Thermal shutdown"},
    {Bq25798ChargerFlagTsWarm, "Thermal warm"},
    {Bq25798ChargerFlagTsCool, "Thermal cool"},
    {Bq25798ChargerFlagTsCold, "Thermal cold"},
    {Bq25798ChargerFlagVbatOtgLow, "Vbat OTG low"},
};

void log_flags(uint32_t flags) {
    DAXO_LOG_D(kTag, "Charger Interrupt flags: %08" PRIX32, flags);
    for (const FlagRow& row : kFlags) {
        if (flags & row.flag) DAXO_LOG_D(kTag, "\t%s", row.name);
    }
}

}  // namespace

Bq25798ChargerStatus Charger::start() {
    DAXO_LOG_I(kTag, "Initializing charger");
    const DaxoHalI2cLock bus{kBus};
    alive_ = bq25798_init(kBus);
    if (alive_) {
        DAXO_LOG_I(kTag, "Charger is ready");
        bq25798_reset(kBus);
        bq25798_set_cfg(kBus);
    } else {
        DAXO_LOG_E(kTag, "Charger is absent");
    }

    Bq25798ChargerStatus status;
    if (!bq25798_get_charger_status(kBus, &status)) status = {};
    bq25798_set_charge_current_limit(kBus, charge_limit_ma_);
    bq25798_set_charge_voltage_limit(kBus, kChargeVoltageMv);
    return status;
}

std::optional<ChargerReading> Charger::read() {
    // Should it answer after all, its ADC is off, and zeros would read as a flat battery.
    if (!alive_) return {};

    const DaxoHalI2cLock bus{kBus};
    ChargerReading reading;
    if (!bq25798_get_charger_status(kBus, &reading.status) ||
        !bq25798_get_charger_fault(kBus, &reading.fault) ||
        !bq25798_get_adc_values(kBus, &reading.adc)) {
        return {};
    }
    reading.charge_enabled = bq25798_is_charge_enabled(kBus);
    return reading;
}

std::optional<bool> Charger::acknowledge_interrupt() {
    const DaxoHalI2cLock bus{kBus};
    uint32_t flags = 0;
    if (bq25798_get_charger_irq_flags(kBus, &flags)) log_flags(flags);
    Bq25798ChargerStatus status;
    const bool has_status = bq25798_get_charger_status(kBus, &status);
    bq25798_adc_enable(kBus, true);

    if (!has_status || !(flags & Bq25798ChargerFlagVbusPresent)) return {};
    return bool{status.vbus_present};
}

void Charger::enable_charging(bool enable) {
    DAXO_LOG_D(kTag, "Charger enable: %s", enable ? "true" : "false");
    const DaxoHalI2cLock bus{kBus};
    bq25798_charge_enable(kBus, enable);
}

void Charger::switch_power(Bq25798PowerSwitch mode) {
    const DaxoHalI2cLock bus{kBus};
    bq25798_power_switch(kBus, mode);
}

void Charger::set_input_limit(uint32_t current_ma) {
    input_limit_ma_ = current_ma;
    const DaxoHalI2cLock bus{kBus};
    bq25798_set_input_current_limit(kBus, current_ma);
}

void Charger::set_charge_limit(uint32_t current_ma) {
    charge_limit_ma_ = current_ma;
    const DaxoHalI2cLock bus{kBus};
    bq25798_set_charge_current_limit(kBus, current_ma);
}

}  // namespace power
