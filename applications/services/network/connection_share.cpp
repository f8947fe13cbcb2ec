/*
 * Sorts connections by the local address they reached, and cuts TCP connections off through lwIP's
 * internal socket table.
 */
#include "applications/services/network/connection_share.h"

#include <lwip/api.h>
#include <lwip/ip_addr.h>
#include <lwip/netif.h>
#include <lwip/tcp.h>

// lwIP declares this one outside its C linkage block.
extern "C" {
#include <lwip/priv/sockets_priv.h>
}

#include "applications/services/network/network.h"

// Without a USB interface, each address outside loopback counts as Wi-Fi.
NetworkOrigin network_origin_of(const ip_addr_t& local) {
    if (ip4_addr_isloopback(&local)) return NetworkOrigin::Device;
    const netif* usb = network_find_netif(NetworkNetifUsb);
    return usb && ip_addr_eq(&local, netif_ip_addr4(usb)) ? NetworkOrigin::Usb
                                                          : NetworkOrigin::Wifi;
}

const char* network_origin_name(NetworkOrigin origin) {
    // The order must follow the enumerators of NetworkOrigin, whose value is the index.
    constexpr const char* kNames[kNetworkOriginCount] = {"Device", "USB", "Wi-Fi"};
    return kNames[static_cast<size_t>(origin)];
}

void network_reset_socket(int socket) {
    const NetworkCoreLock lock;
    const lwip_sock* sock = lwip_socket_dbg_get_socket(socket);
    // Unused sockets and other protocols are left alone. So are listeners, whose shorter structure
    // tcp_abort does not accept.
    if (!sock || !sock->conn || NETCONNTYPE_GROUP(sock->conn->type) != NETCONN_TCP) return;
    // The netconn hears of it through its error callback, which forgets the connection.
    if (tcp_pcb* pcb = sock->conn->pcb.tcp; pcb && pcb->state != LISTEN) tcp_abort(pcb);
}
