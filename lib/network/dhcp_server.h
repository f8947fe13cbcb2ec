/// A DHCP server for a point-to-point link. It hands out the addresses that follow the interface's
/// own, sends no NAK and lets no lease expire.
#pragma once

#include <lwip/ip4_addr.h>

#include <cstdint>

struct netif;

struct DhcpServerConfig {
    struct netif* netif;
    ip4_addr_t router;  ///< 0 for none.
    uint16_t port;
    ip4_addr_t dns;      ///< 0 for none.
    const char* domain;  ///< Null for none. It must outlive the server.
    uint8_t max_lease_count;
};

/// Starts the device's one server with no leases, in place of a running one. False when the stack
/// has no endpoint for it. Hold the core lock.
bool dhserv_init(const DhcpServerConfig* config);

/// Does nothing when none runs. Hold the core lock.
void dhserv_deinit();
