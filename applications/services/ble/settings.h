/// What Bluetooth keeps across restarts. For the service's thread, whose folder "/data" names.
#pragma once

struct BleSettingsV1 {
    bool enabled;
};

/// Both are false when the file could not be written. Loading fills `settings` in any case.
bool ble_settings_load(BleSettingsV1* settings);
bool ble_settings_save(const BleSettingsV1* settings);

bool ble_save_enabled_state(bool enabled);
