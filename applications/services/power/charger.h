#pragma once

#include <optional>

#include "applications/services/power/power.h"

namespace power {

struct ChargerReading {
    Bq25798ChargerStatus status;
    Bq25798ChargerFault fault;
    Bq25798AdcValues adc;
    bool charge_enabled;
};

/// The charger chip and the limits that it was given. Each call takes the bus and gives it back.
class Charger {
public:
    /// Resets and configures the chip. Returns its status, or zeros if it does not answer.
    Bq25798ChargerStatus start();

    /// Nothing unless every value is fresh.
    std::optional<ChargerReading> read();

    /// Returns whether USB is present, if that is what the interrupt was about.
    std::optional<bool> acknowledge_interrupt();

    void enable_charging(bool enable);
    void switch_power(Bq25798PowerSwitch mode);

    void set_input_limit(uint32_t current_ma);
    void set_charge_limit(uint32_t current_ma);
    uint32_t input_limit_ma() const { return input_limit_ma_; }
    uint32_t charge_limit_ma() const { return charge_limit_ma_; }

    /// The chip chooses an input limit of its own when USB is plugged in.
    void restore_input_limit() { set_input_limit(input_limit_ma_); }

private:
    /// What every USB port gives.
    static constexpr uint32_t kDefaultInputMa = 500;

    bool alive_ = false;
    uint32_t input_limit_ma_ = kDefaultInputMa;
    uint32_t charge_limit_ma_ = kPowerMaxChargeCurrentMa;
};

}  // namespace power
