/// The Wi-Fi service as the app sees it: set up or not, joined or not, and the way to forget it.
#pragma once

#include <optional>

#include "applications/services/wifi/wifi.h"
#include "lib/daxo/bind.h"
#include "lib/daxo/channel.h"
#include "lib/daxo/record.h"

enum WifiModelState : uint8_t {
    WifiModelStateNotConfigured,
    WifiModelStateDisconnected,  ///< Set up, and on the way to or from a network.
    WifiModelStateConnected,
};

class WifiModel : daxo::Pinned {
public:
    /// `on_change` runs on the Wi-Fi service's thread, after each change of its state.
    explicit WifiModel(daxo::Callback<void()> on_change = {});

    WifiModelState state() const;
    /// The network's name.
    void ssid(char (&out)[kWifiSsidSize]) const;
    /// "192.168.1.5", or "IP v6".
    void ip(char (&out)[16]) const;
    /// Leaves the network and erases it. Waits for the service.
    void forget();

private:
    WifiInfo info() const;
    void on_state(const WifiInfo&) { on_change_(); }

    daxo::Record<Wifi> wifi_{RECORD_WIFI};
    daxo::Callback<void()> on_change_;
    std::optional<daxo::Subscription<WifiInfo>> subscription_;
};
