/// Makes the device findable on its networks, by multicast DNS and DNS service discovery.
#pragma once

#include <cstddef>
#include <cstdint>

struct DaxoString;
struct Discovery;

inline constexpr char RECORD_DISCOVERY[] = "discovery";

/// Writes TXT item number `index`, as "key=value", into `out`; false when there is no such item.
/// Runs under the IP stack's core lock, each time the service's records are sent.
using DiscoveryTxtCallback = bool (*)(size_t index, DaxoString* out, void* context);

enum DiscoveryTransportType : uint8_t {
    DiscoveryTransportTypeTcp,
    DiscoveryTransportTypeUdp,
};

struct DiscoveryServiceInfo {
    const char* name;                   ///< Of the instance.
    const char* service;                ///< The type, such as "_http".
    DiscoveryTxtCallback txt_callback;  ///< Null for no items.
    DiscoveryTransportType transport_type;
    uint16_t port;
};

/// Has the service announced on every interface, present or future. `info` and `context` must last
/// for good. False if the request found no room within a second.
bool discovery_add_service(Discovery* instance, const DiscoveryServiceInfo* info, void* context);

/// The name before ".local": the ASCII letters and digits of `device_name` in lower case, or those
/// of the product's name if it has none.
void discovery_device_name_to_hostname(const char* device_name, DaxoString* hostname);
