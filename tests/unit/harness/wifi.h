#pragma once

#include "applications/services/wifi/wifi.h"
#include "tests/unit/harness/kernel.h"

namespace test {

inline constexpr WifiCredentials kWorkshop{"Workshop", "workshop-wifi", WifiSecurityModeWpa2};
inline constexpr WifiIpConfig kDhcp{WifiIpManagementDynamic};

/// Starts the system and waits until Wi-Fi takes requests.
inline Wifi* start_wifi() {
    start_system();
    auto* wifi = static_cast<Wifi*>(daxo_record_open(RECORD_WIFI));
    EXPECT_TRUE(wait_for_console("No SSID specified"));
    return wifi;
}

/// The same, and joins "Workshop". The device is 10.0.2.15, and 10.0.2.2 is the host's 127.0.0.1;
/// a case that talks to a server there needs `follow_real_time`.
inline Wifi* join_wifi() {
    Wifi* wifi = start_wifi();
    EXPECT_EQ(wifi_connect(wifi, &kWorkshop, &kDhcp), WifiStatusOk);
    return wifi;
}

}  // namespace test
