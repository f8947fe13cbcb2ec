/// The device as a Wi-Fi station. It remembers the last network joined and rejoins it at start.
///
/// The calls that return a `WifiStatus`, `wifi_get_info` aside, are served one at a time. A caller
/// waits 5 s for its turn (`WifiStatusTimeout`) and then for the co-processor, 5 s for most
/// requests, 15 s for a scan and 30 s for a join (`WifiStatusTimeout` again; a disconnect or join
/// left unanswered leaves the device off the network); a failure of the link ends the wait with
/// `WifiStatusError`. Never call them from a subscriber.
#pragma once

#include <cstddef>
#include <cstdint>

struct DaxoState;
struct Wifi;

inline constexpr char RECORD_WIFI[] = "wifi";

/// The sizes of the texts, terminator included.
inline constexpr size_t kWifiSsidSize = 34;
inline constexpr size_t kWifiPassphraseSize = 64;

inline constexpr size_t kWifiMacSize = 6;
inline constexpr size_t kWifiMaxScanResults = 28;

enum WifiSecurityMode : uint8_t {
    WifiSecurityModeOpen,
    WifiSecurityModeWpa,
    WifiSecurityModeWpa2,
    WifiSecurityModeWep,
    WifiSecurityModeWpaWpa2Mixed,
    WifiSecurityModeWpa3,
    WifiSecurityModeWpa3Transition,
    WifiSecurityModeUnsupported,
    WifiSecurityModeMax,
};

enum WifiStatus : uint8_t {
    WifiStatusOk,
    WifiStatusError,
    WifiStatusTimeout,
    WifiStatusAlreadyConnected,
    WifiStatusAlreadyDisconnected,
    WifiStatusScanNotPossible,
    WifiStatusAccessPointNotFound,
    WifiStatusAuthenticationFailed,
    WifiStatusConfigurationFailed,
    WifiStatusMax,
};

enum WifiState : uint8_t {
    WifiStateUnknown,  ///< The co-processor has not answered yet, or the link has failed.
    WifiStateDisconnected,
    WifiStateConnected,
    WifiStateConnecting,
    WifiStateDisconnecting,
    WifiStateReconnecting,  ///< The access point was lost, and the co-processor is looking for it.
};

/// Also a layout of the link. The texts are padded with zeros.
struct WifiCredentials {
    char ssid[kWifiSsidSize];
    char passphrase[kWifiPassphraseSize];
    WifiSecurityMode security_mode;
};
static_assert(sizeof(WifiCredentials) == 99);

/// In network order.
union WifiIpv4 {
    uint8_t bytes[4];
    uint32_t value;
};

/// In network order.
union WifiIpv6 {
    uint8_t bytes[16];
    uint16_t words[8];
    uint32_t value[4];
};

struct WifiIpv4Settings {
    WifiIpv4 address;
    WifiIpv4 gateway;
    WifiIpv4 mask;
    WifiIpv4 dns;  ///< Not saved: a static configuration has none after a restart.
};

struct WifiIpv6Settings {
    WifiIpv6 local;
    WifiIpv6 global;
    WifiIpv6 gateway;
};

enum WifiIpManagement : uint8_t {
    WifiIpManagementStatic,
    WifiIpManagementDynamic,
};

enum WifiIpType : uint8_t {
    WifiIpTypeV4,
    WifiIpTypeV6,
};

/// Only IPv4 is ever put into effect.
struct WifiIpConfig {
    WifiIpManagement mgmt;
    WifiIpType type;
    WifiIpv4Settings ip4;
    WifiIpv6Settings ip6;
};

/// Also a layout of the link.
struct WifiScanResult {
    char ssid[kWifiSsidSize];
    WifiSecurityMode security_mode;
    uint8_t rssi;  ///< In dBm, without its minus sign.
};
static_assert(sizeof(WifiScanResult) == 36);

struct WifiInfo {
    char ssid[kWifiSsidSize];  ///< Stays after an attempt that the access point refused.
    uint8_t bssid[kWifiMacSize];
    int32_t rssi;  ///< In dBm; -99 without a network.
    uint16_t channel;
    WifiSecurityMode security_mode;
    WifiIpConfig ip_config;  ///< The one in effect.
    WifiState state;
};

/// The observable `WifiInfo`. Subscribers run on the service's thread and must only copy.
DaxoState* wifi_get_state(Wifi* instance);

/// Copies the present `WifiInfo`. Always Ok.
WifiStatus wifi_get_info(Wifi* instance, WifiInfo* info);

/// Lists up to `max_count` networks, which is at least 1. Only while disconnected.
WifiStatus wifi_scan(Wifi* instance, WifiScanResult* results, uint8_t* count, uint8_t max_count);

/// Returns once the IP configuration is in effect, for which DHCP gets 30 s, and saves both
/// arguments then. Only while disconnected.
WifiStatus wifi_connect(Wifi* instance, const WifiCredentials* credentials,
                        const WifiIpConfig* ip_config);

/// Leaves the network, which stays saved.
WifiStatus wifi_disconnect(Wifi* instance);

/// Erases the saved network. Only while disconnected.
WifiStatus wifi_forget(Wifi* instance);
