/*
 * Fills the USB interface's address, netmask and gateway from a JSON settings file. The constant
 * tables tie each key to a struct member and its default, nested under "ip_config", and the load
 * function hands them to a setting provider that lives only for that call.
 */
#include "applications/services/usb_network/settings.h"

#include <lwip/ip_addr.h>

#include <array>

#include "lib/daxo/daxo.h"
#include "lib/network/dotted_text.h"
#include "lib/setting_provider/setting_provider.h"

namespace {

constexpr char kPath[] = "/data/settings.json";
constexpr int kVersion = 1;

constexpr ip4_addr_t kDefaultAddress = IPADDR4_INIT_BYTES(10, 0, 4, 20);
constexpr ip4_addr_t kDefaultNetmask = IPADDR4_INIT_BYTES(255, 255, 255, 0);
constexpr ip4_addr_t kDefaultGateway = IPADDR4_INIT_BYTES(0, 0, 0, 0);

constexpr std::array kIpConfigFields = {
    setting::custom<DottedText>("address", &UsbNetworkIpConfig::address, kDefaultAddress),
    setting::custom<DottedText>("netmask", &UsbNetworkIpConfig::netmask, kDefaultNetmask),
    setting::custom<DottedText>("gateway", &UsbNetworkIpConfig::gateway, kDefaultGateway),
};
constexpr std::array kFields = {
    setting::group("ip_config", &UsbNetworkSettings::ip_config, kIpConfigFields),
};
constexpr auto kSettings = setting::root(kFields);

}  // namespace

UsbNetworkSettings usb_network_settings_load() {
    const daxo::Owned<SettingProvider, setting_provider_free> provider{
        setting_provider_alloc(kPath, kVersion, nullptr, 0)};
    UsbNetworkSettings settings{};
    setting_provider_load(provider, &kSettings, &settings);
    return settings;
}
