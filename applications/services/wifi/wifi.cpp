#include "applications/services/wifi/wifi.h"

#include "applications/services/wifi/service.h"

DaxoState* wifi_get_state(Wifi* instance) {
    daxo_check(instance);
    return instance->state();
}

WifiStatus wifi_get_info(Wifi* instance, WifiInfo* info) {
    daxo_check(info);
    daxo_state_get(wifi_get_state(instance), info);
    return WifiStatusOk;
}

WifiStatus wifi_scan(Wifi* instance, WifiScanResult* results, uint8_t* count, uint8_t max_count) {
    daxo_check(instance && results && count && max_count > 0);
    return instance->call(
        {.type = WifiRequestTypeScan, .results = {results, max_count}, .count = count});
}

WifiStatus wifi_connect(Wifi* instance, const WifiCredentials* credentials,
                        const WifiIpConfig* ip_config) {
    daxo_check(instance && credentials && ip_config);
    WifiMessage message{.type = WifiRequestTypeConnect, .network = {*credentials, *ip_config}};
    // Else the log would run on from a full SSID into the passphrase.
    message.network.credentials.ssid[kWifiSsidSize - 1] = '\0';
    return instance->call(message);
}

WifiStatus wifi_disconnect(Wifi* instance) {
    daxo_check(instance);
    return instance->call({.type = WifiRequestTypeDisconnect});
}

WifiStatus wifi_forget(Wifi* instance) {
    daxo_check(instance);
    return instance->call({.type = WifiRequestTypeForget});
}

int32_t wifi_srv(void*) {
    auto* wifi = new Wifi;
    daxo_record_create(RECORD_WIFI, wifi);
    wifi->run();
    return 0;
}
