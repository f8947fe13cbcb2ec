/// What the readings say about the battery. Plain computation.
#pragma once

#include <optional>

#include "applications/services/power/power.h"

namespace power {

/// Smooths the calibration's steps into a charge that moves only the way the current flows.
class ChargeFilter {
public:
    /// Takes one estimate and returns the charge, in percent.
    uint8_t update(uint8_t estimate, int32_t current_ma);

private:
    std::optional<float> charge_;
};

float filter_battery_voltage(float previous_mv, float reading_mv);

PowerBatteryState next_battery_state(PowerBatteryState state, uint8_t charge, bool is_charging);

}  // namespace power
