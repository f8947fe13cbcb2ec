#pragma once

#include <lwip/ip4_addr.h>

struct UsbNetworkIpConfig {
    ip4_addr_t address;
    ip4_addr_t netmask;
    ip4_addr_t gateway;
};

struct UsbNetworkSettings {
    UsbNetworkIpConfig ip_config;
};

/// From the calling thread's application folder. Waits for the storage service.
UsbNetworkSettings usb_network_settings_load();
