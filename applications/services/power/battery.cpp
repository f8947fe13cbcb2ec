#include "applications/services/power/battery.h"

#include <cmath>
#include <iterator>

#include "lib/toolbox/dsp.h"

namespace power {
namespace {

// The share of the old value that each tick keeps.
constexpr float kChargeInertia = 0.95f;
constexpr float kVoltageInertia = 0.9f;

/// Below this there was no battery, and so nothing to smooth towards.
constexpr float kLowestBatteryMv = 2500.0f;

// In percent. A state is left at a higher charge than it is entered at.
constexpr uint8_t kCriticalUpTo = 1;
constexpr uint8_t kCriticalEndsAt = 9;
constexpr uint8_t kLowUpTo = 11;
constexpr uint8_t kLowEndsAt = 19;

}  // namespace

uint8_t ChargeFilter::update(uint8_t estimate, int32_t current_ma) {
    if (!charge_) {
        charge_ = estimate;
    } else if ((current_ma > 0) == (*charge_ < estimate)) {
        charge_ = dsp_low_pass(estimate, *charge_, kChargeInertia);
    }
    return lroundf(*charge_);
}

float filter_battery_voltage(float previous_mv, float reading_mv) {
    if (previous_mv < kLowestBatteryMv) return reading_mv;
    return dsp_low_pass(reading_mv, previous_mv, kVoltageInertia);
}

PowerBatteryState next_battery_state(PowerBatteryState state, uint8_t charge, bool is_charging) {
    if (is_charging || charge >= kLowEndsAt) return PowerBatteryStateNormal;
    if (charge <= kCriticalUpTo) return PowerBatteryStateCritical;
    if (state == PowerBatteryStateNormal && charge <= kLowUpTo) return PowerBatteryStateLow;
    if (state == PowerBatteryStateCritical && charge >= kCriticalEndsAt) {
        return PowerBatteryStateLow;
    }
    return state;
}

}  // namespace power

const char* power_battery_state_to_string(PowerBatteryState state) {
    static constexpr const char* kNames[] = {"Normal", "Low", "Critical"};
    return state < std::size(kNames) ? kNames[state] : "Unknown";
}

// A 10 kOhm thermistor with B = 3380 and 31.6 kOhm beside it, below 5230 Ohm in a divider.
float power_get_temperature_battery_celsius(float temperature_battery) {
    constexpr float kUpperOhms = 5230.0f;
    constexpr float kParallelSiemens = 3.164557e-5f;
    constexpr float kNominalOhms = 10000.0f;
    constexpr float kOneOverB = 2.958580e-4f;
    constexpr float kOneOverNominalKelvin = 0.0033540165f;
    constexpr float kZeroCelsiusInKelvin = 273.15f;

    const float upper_share = 1.0f - temperature_battery / 100.0f;
    const float lower_siemens = upper_share / ((1.0f - upper_share) * kUpperOhms);
    const float ohms = 1.0f / (lower_siemens - kParallelSiemens);
    return 1.0f / (logf(ohms / kNominalOhms) * kOneOverB + kOneOverNominalKelvin) -
           kZeroCelsiusInKelvin;
}
