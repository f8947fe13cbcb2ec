/// Addresses as text. Any thread. The text is terminated, and cut if `size` is too small.
#pragma once

#include "applications/services/wifi/wifi.h"

/// "0A:1B:2C:3D:4E:5F", from six bytes.
void wifi_format_bssid(const uint8_t* bssid, char* text, size_t size);

/// "192.168.0.1"
void wifi_format_ipv4(const WifiIpv4* address, char* text, size_t size);

/// "2001:db8::1"
void wifi_format_ipv6(const WifiIpv6* address, char* text, size_t size);
