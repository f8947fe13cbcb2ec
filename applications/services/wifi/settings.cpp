#include "applications/services/wifi/settings.h"

#include <array>

#include "lib/daxo/daxo.h"
#include "lib/network/dotted_text.h"
#include "lib/setting_provider/setting_provider.h"

namespace {

constexpr char kPath[] = "/data/settings.json";
constexpr int kVersion = 1;

/// The file has keys for IPv6, which the device does not speak.
struct Ipv6Placeholder {
    static bool serialize(const WifiIpv6&, DaxoString* text) {
        daxo_string_set_str(text, "not implemented");
        return true;
    }

    static bool deserialize(const char*, WifiIpv6& address) {
        address = {};
        return true;
    }
};

constexpr const char* kSecurityNames[WifiSecurityModeMax] = {
    "open", "wpa", "wpa2", "wep", "wpa_wpa2_mixed", "wpa3", "wpa3_transition", "unsupported"};
constexpr const char* kManagementNames[] = {"static", "dhcp"};
constexpr const char* kTypeNames[] = {"v4", "v6"};
constexpr WifiIpv4 kNoIpv4{};
constexpr WifiIpv6 kNoIpv6{};

constexpr std::array kCredentialsFields = {
    setting::text("ssid", &WifiCredentials::ssid, ""),
    setting::text("passphrase", &WifiCredentials::passphrase, ""),
    setting::enumeration("security", &WifiCredentials::security_mode, kSecurityNames,
                         WifiSecurityModeOpen),
};
constexpr std::array kIpv4Fields = {
    setting::custom<DottedText>("address", &WifiIpv4Settings::address, kNoIpv4),
    setting::custom<DottedText>("mask", &WifiIpv4Settings::mask, kNoIpv4),
    setting::custom<DottedText>("gateway", &WifiIpv4Settings::gateway, kNoIpv4),
};
constexpr std::array kIpv6Fields = {
    setting::custom<Ipv6Placeholder>("local", &WifiIpv6Settings::local, kNoIpv6),
    setting::custom<Ipv6Placeholder>("global", &WifiIpv6Settings::global, kNoIpv6),
    setting::custom<Ipv6Placeholder>("gateway", &WifiIpv6Settings::gateway, kNoIpv6),
};
constexpr std::array kIpConfigFields = {
    setting::enumeration("management", &WifiIpConfig::mgmt, kManagementNames,
                         WifiIpManagementDynamic),
    setting::enumeration("type", &WifiIpConfig::type, kTypeNames, WifiIpTypeV4),
    setting::group("ipv4", &WifiIpConfig::ip4, kIpv4Fields),
    setting::group("ipv6", &WifiIpConfig::ip6, kIpv6Fields),
};
constexpr std::array kFields = {
    setting::group("credentials", &WifiSettingsV1::credentials, kCredentialsFields),
    setting::group("ip_config", &WifiSettingsV1::ip_config, kIpConfigFields),
};
constexpr auto kSettings = setting::root(kFields);

auto open_file() {
    return daxo::Owned<SettingProvider, setting_provider_free>{
        setting_provider_alloc(kPath, kVersion, nullptr, 0)};
}

}  // namespace

bool wifi_settings_load(WifiSettingsV1* settings) {
    daxo_check(settings);
    *settings = {};  // The DNS server has no key.
    return setting_provider_load(open_file(), &kSettings, settings);
}

bool wifi_settings_save(const WifiSettingsV1* settings) {
    daxo_check(settings);
    return setting_provider_save(open_file(), &kSettings, settings);
}

bool wifi_settings_reset(WifiSettingsV1* settings) {
    if (settings) *settings = {};
    return setting_provider_reset(open_file(), &kSettings, settings);
}
