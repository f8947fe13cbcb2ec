/// What a server lets each way into the device hold at once, so that no number of connections from
/// one network can take a server away from another, nor from the device's own clients.
#pragma once

#include <lwip/ip_addr.h>

#include <array>
#include <cstddef>
#include <cstdint>

/// Which way a connection came, told by the device's address that it reached. The stack drops
/// what names an address of another interface, so the address is as good as the interface.
enum class NetworkOrigin : uint8_t {
    Device,  ///< 127.0.0.0/8: the cloud's proxy, the Bluetooth repeater, scripts.
    Usb,
    Wifi,
};
inline constexpr size_t kNetworkOriginCount = 3;

/// Hold the core lock (lwIP's callbacks do).
NetworkOrigin network_origin_of(const ip_addr_t& local);

/// "Device", "USB" or "Wi-Fi".
const char* network_origin_name(NetworkOrigin origin);

/// One way's share of a server's connections.
struct NetworkShare {
    uint8_t open;      ///< Connections at once from this way.
    uint8_t per_peer;  ///< Of those, from one address.
};

/// Indexed by `NetworkOrigin`.
using NetworkShares = std::array<NetworkShare, kNetworkOriginCount>;

enum class NetworkRoom : uint8_t {
    Free,
    PeerFull,    ///< Room only if one of the peer's own connections goes.
    OriginFull,  ///< Room only if one from the same way goes.
};

/// Whether one more fits beside `open` connections of its way, `of_peer` of them from its peer.
constexpr NetworkRoom network_room(const NetworkShare& share, size_t open, size_t of_peer) {
    if (of_peer >= share.per_peer) return NetworkRoom::PeerFull;
    return open >= share.open ? NetworkRoom::OriginFull : NetworkRoom::Free;
}

/// Ends a socket's TCP connection at once with a reset, so that what it holds in the stack comes
/// back now and not after the closing handshake of a peer that may never answer. The socket still
/// needs closing. Takes the core lock.
void network_reset_socket(int socket);
