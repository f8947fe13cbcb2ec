#pragma once

#include <cstdint>

inline constexpr int32_t kPowerNoChargeLimit = 100;

struct PowerSettings {
    int32_t charge_limit = kPowerNoChargeLimit;  ///< Percent.
};

// The power thread only, since the file is in its data folder. Both wait for the storage service.

void power_settings_load(PowerSettings* settings);

/// Leaves the file as it is when the limit is below 30.
void power_settings_save(const PowerSettings* settings);
