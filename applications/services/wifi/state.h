/// The published `WifiInfo`, and which moves and requests each state allows.
#pragma once

#include "applications/services/wifi/records.h"
#include "applications/services/wifi/settings.h"
#include "lib/daxo/channel.h"

/// Ok, or what a request of that type is refused with in that state.
WifiStatus wifi_state_check_request_type(WifiState state, WifiRequestType type);

/// Written by the service's thread only. A move that is not allowed stops the system.
class WifiPublishedState {
public:
    DaxoState* handle() const { return info_.handle(); }
    WifiInfo info() const { return info_.get(); }
    WifiState state() const { return info().state; }

    void move_to(WifiState next);
    /// Reports the addresses that the network is joined with until those in effect are known.
    void move_to_connecting(const WifiSettingsV1& network);
    void move_to_connected(const WifiIpConfig& in_effect);
    void take_report(const WifiBackendInfo& report);

private:
    daxo::State<WifiInfo> info_;
};
