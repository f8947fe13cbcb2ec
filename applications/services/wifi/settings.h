/// The saved network. Its file lies in the calling thread's application folder.
#pragma once

#include "applications/services/wifi/wifi.h"

struct WifiSettingsV1 {
    WifiCredentials credentials;  ///< An empty SSID means no network.
    WifiIpConfig ip_config;
};

// Each is false when the file could not be written.
bool wifi_settings_load(WifiSettingsV1* settings);
bool wifi_settings_save(const WifiSettingsV1* settings);

/// Writes the defaults, also to `settings` unless that is null.
bool wifi_settings_reset(WifiSettingsV1* settings);
