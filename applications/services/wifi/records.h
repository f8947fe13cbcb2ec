/// What crosses the Wi-Fi control channel.
#pragma once

#include "applications/services/wifi/wifi.h"

enum WifiRequestType : uint8_t {
    WifiRequestTypeInit,
    WifiRequestTypeScan,
    WifiRequestTypeConnect,
    WifiRequestTypeDisconnect,
    WifiRequestTypeBackendInfo,  ///< Never asked for: the co-processor reports on its own.
    WifiRequestTypeForget,       ///< Never sent.
    WifiRequestTypeDeinit,       ///< Never sent.
};

struct WifiRequest {
    WifiRequestType type;
    WifiCredentials credentials;  ///< For Connect.
};
static_assert(sizeof(WifiRequest) == 100);

struct WifiScanResults {
    WifiScanResult entries[kWifiMaxScanResults];
    uint8_t count;
};
static_assert(sizeof(WifiScanResults) == 1009);

enum WifiBackendState : uint8_t {
    WifiBackendStateDisconnected,
    WifiBackendStateConnected,
    WifiBackendStateReconnecting,
};

struct [[gnu::packed]] WifiBackendInfo {
    WifiBackendState state;
    uint8_t bssid[kWifiMacSize];
    uint8_t padding;
    int32_t rssi;
    uint16_t channel;
};
static_assert(sizeof(WifiBackendInfo) == 14);

struct WifiResponse {
    WifiRequestType type;
    WifiStatus status;
    uint8_t padding[2];
    union {
        uint8_t bytes[1012];
        uint8_t mac[kWifiMacSize];  ///< Init.
        WifiScanResults scan;
        WifiBackendInfo report;
    };
};
static_assert(sizeof(WifiResponse) == 1016);
