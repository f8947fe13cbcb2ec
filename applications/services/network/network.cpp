#include "applications/services/network/network.h"

#include <lwip/api.h>
#include <lwip/ip.h>
#include <lwip/netif.h>
#include <lwip/prot/ip4.h>
#include <lwip/tcpip.h>
#include <netif/ethernet.h>

#include <atomic>
#include <string_view>

#include "lib/daxo/daxo.h"
#include "targets/k21/mongoose/mongoose_dns.h"
#include "targets/k21/mongoose/mongoose_glue.h"

namespace {

/// The record's value. There is no object behind it.
constexpr uintptr_t kMarker = 0xD00DAD;

constexpr std::string_view kNetifNames[NetworkNetifCount] = {"WL", "EX"};

void check_marker(const Network* instance) {
    daxo_check(reinterpret_cast<uintptr_t>(instance) == kMarker);
}

bool is_netif(const netif& netif, NetworkNetif id) {
    return std::string_view(netif.name, sizeof netif.name) == kNetifNames[id];
}

// The servers grant rights by a connection's addresses, and lwIP accepts the address of any
// interface on every interface.
bool is_misdirected(const ip_hdr& header, const netif& arrived_on) {
    const bool over_wifi = is_netif(arrived_on, NetworkNetifWifi);
    if (!over_wifi && !is_netif(arrived_on, NetworkNetifUsb)) return false;
    if (ip4_addr_isloopback(&header.src) || ip4_addr_isloopback(&header.dest)) return true;

    const netif* usb = over_wifi ? network_find_netif(NetworkNetifUsb) : nullptr;
    return usb && ip4_addr_eq(&header.dest, netif_ip4_addr(usb));
}

// Both interfaces together leave a quarter of the queue to the stack's other messages.
constexpr int kInputShare = TCPIP_MBOX_SIZE * 3 / 8;

std::atomic<int> frames_waiting[NetworkNetifCount];

std::atomic<int>& frames_waiting_from(const netif& arrived_on) {
    return frames_waiting[is_netif(arrived_on, NetworkNetifWifi) ? NetworkNetifWifi
                                                                 : NetworkNetifUsb];
}

err_t take_frame(pbuf* packet, netif* arrived_on) {
    --frames_waiting_from(*arrived_on);
    if (arrived_on->flags & (NETIF_FLAG_ETHARP | NETIF_FLAG_ETHERNET)) {
        return ethernet_input(packet, arrived_on);
    }
    return ip_input(packet, arrived_on);
}

void network_tcpip_init_done_callback(void* semaphore) {
    daxo_check(semaphore);
    daxo_semaphore_release(static_cast<DaxoSemaphore*>(semaphore));
}

}  // namespace

void network_on_system_start() {
    {
        daxo::Semaphore running;
        tcpip_init(network_tcpip_init_done_callback, running.get());
        daxo_check(running.acquire());
    }
    mg_init_early();
    daxo_record_create(RECORD_NETWORK, reinterpret_cast<Network*>(kMarker));
    mongoose_dns_startup();
}

void network_init_current_thread(Network* instance) {
    check_marker(instance);
    netconn_thread_init();
}

void network_deinit_current_thread(Network* instance) {
    check_marker(instance);
    netconn_thread_cleanup();
}

void network_netif_assign_name(netif* netif, NetworkNetif id) {
    daxo_check(netif && id < NetworkNetifCount);
    kNetifNames[id].copy(netif->name, sizeof netif->name);
}

netif* network_find_netif(NetworkNetif id) {
    daxo_check(id < NetworkNetifCount);
    netif* found = netif_list;
    while (found && !is_netif(*found, id)) found = found->next;
    return found;
}

int8_t network_input(pbuf* packet, netif* arrived_on) {
    std::atomic<int>& waiting = frames_waiting_from(*arrived_on);
    if (++waiting > kInputShare) {
        --waiting;
        return ERR_MEM;
    }
    const err_t error = tcpip_inpkt(packet, arrived_on, take_frame);
    if (error != ERR_OK) --waiting;
    return error;
}

int network_drop_misdirected(pbuf* packet, netif* arrived_on) {
    // lwIP has not checked the length yet, and drops a short packet itself.
    if (packet->len < IP_HLEN) return false;
    if (!is_misdirected(*static_cast<const ip_hdr*>(packet->payload), *arrived_on)) return false;
    pbuf_free(packet);
    return true;
}

NetworkCoreLock::NetworkCoreLock() {
    LOCK_TCPIP_CORE();
}

NetworkCoreLock::~NetworkCoreLock() {
    UNLOCK_TCPIP_CORE();
}
