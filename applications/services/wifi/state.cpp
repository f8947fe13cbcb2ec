#include "applications/services/wifi/state.h"

#include <algorithm>

#include "lib/daxo/daxo.h"

namespace {

constexpr int32_t kNoSignalDbm = -99;

using StateSet = uint8_t;

constexpr StateSet any_of(auto... states) {
    return ((1 << states) | ...);
}

constexpr StateSet kKnownStates = StateSet(~any_of(WifiStateUnknown));

struct RequestRule {
    StateSet accepted_in;
    WifiStatus refusal;
};

/// By `WifiRequestType`.
constexpr RequestRule kRequestRules[] = {
    {any_of(WifiStateUnknown), WifiStatusError},
    {any_of(WifiStateDisconnected), WifiStatusScanNotPossible},
    {any_of(WifiStateDisconnected), WifiStatusAlreadyConnected},
    {any_of(WifiStateConnected, WifiStateConnecting, WifiStateReconnecting),
     WifiStatusAlreadyDisconnected},
    {any_of(WifiStateConnected, WifiStateReconnecting), WifiStatusError},
    {any_of(WifiStateDisconnected), WifiStatusError},
    {kKnownStates, WifiStatusError},
};

struct MoveRule {
    StateSet leads_to;  ///< Besides Unknown.
    const char* complaint;
};

/// By `WifiState`.
constexpr MoveRule kMoveRules[] = {
    {any_of(WifiStateDisconnected), "Invalid transition from WifiStateUnknown"},
    {any_of(WifiStateConnecting), "Invalid transition from WifiStateDisconnected"},
    {any_of(WifiStateDisconnecting, WifiStateReconnecting),
     "Invalid transition from WifiStateConnected"},
    {any_of(WifiStateConnected, WifiStateDisconnected, WifiStateDisconnecting),
     "Invalid transition from WifiStateConnecting"},
    {any_of(WifiStateDisconnected), "Invalid transition from WifiStateDisconnecting"},
    {any_of(WifiStateDisconnected, WifiStateConnected, WifiStateDisconnecting),
     "Invalid transition from WifiStateReconnecting"},
};

void wifi_state_transition(WifiInfo& info, WifiState next) {
    if (next >= std::size(kMoveRules)) daxo_crash("Invalid WifiState value");
    if (next == WifiStateUnknown) {
        if (info.state == WifiStateUnknown) daxo_crash("Invalid transition to WifiStateUnknown");
    } else if (!(kMoveRules[info.state].leads_to & any_of(next))) {
        daxo_crash(kMoveRules[info.state].complaint);
    }

    // A failed attempt keeps its SSID, for those who show what went wrong.
    const bool has_left = next == WifiStateDisconnected && info.state != WifiStateConnecting;
    if (has_left || next == WifiStateUnknown) info = {.rssi = kNoSignalDbm};
    info.state = next;
}

}  // namespace

WifiStatus wifi_state_check_request_type(WifiState state, WifiRequestType type) {
    daxo_check(type < std::size(kRequestRules));
    const RequestRule& rule = kRequestRules[type];
    return rule.accepted_in & any_of(state) ? WifiStatusOk : rule.refusal;
}

void WifiPublishedState::move_to(WifiState next) {
    info_.update([&](WifiInfo& info) { wifi_state_transition(info, next); });
}

void WifiPublishedState::move_to_connecting(const WifiSettingsV1& network) {
    info_.update([&](WifiInfo& info) {
        wifi_state_transition(info, WifiStateConnecting);
        std::ranges::copy(network.credentials.ssid, info.ssid);
        info.security_mode = network.credentials.security_mode;
        // Until the network's addresses are in effect, the ones it is being joined with: none yet
        // for DHCP, those given for a static configuration.
        info.ip_config = network.ip_config;
    });
}

void WifiPublishedState::move_to_connected(const WifiIpConfig& in_effect) {
    info_.update([&](WifiInfo& info) {
        wifi_state_transition(info, WifiStateConnected);
        info.ip_config = in_effect;
    });
}

void WifiPublishedState::take_report(const WifiBackendInfo& report) {
    info_.update([&](WifiInfo& info) {
        std::ranges::copy(report.bssid, info.bssid);
        info.channel = report.channel;
        info.rssi = report.rssi;
    });
}
