/// What the USB Power Delivery sink tells the power service.
#pragma once

#include "applications/services/power/power.h"

/// What the sink knows of its source.
struct PowerUsbPdCapability {
    uint32_t passive_mode_current;  ///< mA.
    uint8_t cap_number;             ///< The entries of `cap` in use.
    uint8_t cc_line;                ///< 1 or 2; 0 for none.
    uint8_t cap_id_current;         ///< The `pdo_id` that the source accepted; 0 for none.
    PowerPdCapability cap[kPowerPdMaxCapabilities];
};

/// Reports that the source gives `voltage` mV and up to `current` mA, at most 3300. Never waits, so
/// the power thread may call it; of several reports in a row, the newest is acted on.
void power_on_usb_pd_update(Power* power, uint32_t voltage, uint32_t current);
