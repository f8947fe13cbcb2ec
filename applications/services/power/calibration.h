/// The board has no fuel gauge. The charge is read off voltage curves, one for each current.
#pragma once

#include <cstdint>

struct PowerBatCalibration {
    /// `current_points` rows of `percent_points + 4` bytes, from the largest discharge current to
    /// the largest charge current. The first two and the last two points of a row are millivolts in
    /// 16 bits, little-endian; each one between is a signed byte, the step from the point before.
    const uint8_t* curves;
    uint16_t percent_points;  ///< At least 4, spread evenly from 0 to 100 percent.
    uint16_t current_points;
    uint16_t current_range;  ///< The rows span this many mA to either side of zero.
    uint16_t tolerance;      ///< Percent; for the log only.
    bool is_in_flash;
};

/// The table that serves a device without a calibration file.
const PowerBatCalibration* power_get_crude_calibration();

/// Reads a calibration file; null, with the reason logged, when it is missing or invalid.
const PowerBatCalibration* power_load_bat_calibration(const char* path);

/// Takes either kind.
void power_free_bat_calibration(const PowerBatCalibration* cal);

/// The percentage of the nearest point on the nearest curve.
uint8_t power_get_battery_charge(const PowerBatCalibration* cal, int32_t voltage_mv,
                                 int32_t current_ma);
