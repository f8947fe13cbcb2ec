#include "applications/settings/wifi_settings/wifi_model.h"

#include <cstdio>
#include <cstring>

WifiModel::WifiModel(daxo::Callback<void()> on_change) : on_change_(on_change) {
    if (on_change)
        subscription_.emplace(wifi_get_state(wifi_), daxo::bind<&WifiModel::on_state>(this));
}

WifiInfo WifiModel::info() const {
    return daxo::read_state<WifiInfo>(wifi_get_state(wifi_));
}

WifiModelState WifiModel::state() const {
    switch (info().state) {
    case WifiStateDisconnected: return WifiModelStateNotConfigured;
    case WifiStateConnected: return WifiModelStateConnected;
    default: return WifiModelStateDisconnected;
    }
}

void WifiModel::ssid(char (&out)[kWifiSsidSize]) const {
    const WifiInfo now = info();
    memcpy(out, now.ssid, sizeof(out));
    out[sizeof(out) - 1] = '\0';
}

void WifiModel::ip(char (&out)[16]) const {
    const WifiIpConfig config = info().ip_config;
    if (config.type != WifiIpTypeV4) {
        snprintf(out, sizeof(out), "IP v6");
        return;
    }
    const uint8_t* bytes = config.ip4.address.bytes;
    snprintf(out, sizeof(out), "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

void WifiModel::forget() {
    wifi_disconnect(wifi_);
    wifi_forget(wifi_);
}
