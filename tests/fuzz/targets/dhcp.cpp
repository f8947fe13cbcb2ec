// Datagrams from clients on the USB link to the device's DHCP server: what it offers and grants
// are addresses of its pool, in well-formed replies, and no address is granted to two clients at
// once. The input is a series of datagrams, each behind its size as two bytes, little end first.
#include <lwip/netif.h>
#include <lwip/pbuf.h>
#include <lwip/prot/dhcp.h>
#include <lwip/udp.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>

#include "lib/daxo/core/check.h"
#include "lib/network/dhcp_server.h"

namespace {

constexpr uint16_t kServerPort = 67;
constexpr uint16_t kClientPort = 68;
constexpr uint8_t kLeases = 4;
constexpr uint32_t kInterface = 0xC0A80701;  // 192.168.7.1, and the pool after it.
constexpr size_t kOptionsAt = 240;

using Mac = std::array<uint8_t, 6>;

netif interface;
udp_pcb endpoint;
udp_recv_fn receive;
void* receive_context;
/// Who holds each address that was granted, as the replies tell.
std::map<uint32_t, Mac> holders;

uint32_t host_order(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

/// The reply's options, which must end before the message does; the message type.
uint8_t check_options(std::span<const uint8_t> options) {
    uint8_t type = 0;
    for (size_t at = 0;;) {
        daxo_check(at < options.size());
        if (options[at] == DHCP_OPTION_END) break;
        daxo_check(at + 2 <= options.size() && at + 2 + options[at + 1] <= options.size());
        if (options[at] == DHCP_OPTION_MESSAGE_TYPE) type = options[at + 2];
        at += 2 + options[at + 1];
    }
    return type;
}

/// Whether a client's message may be a request: the type's option appears anywhere among its bytes,
/// which errs only towards a weaker check. A client that requests gives up what it held, whether
/// it is granted the address or not.
bool may_request(std::span<const uint8_t> message) {
    if (message.size() <= kOptionsAt) return false;
    const std::span<const uint8_t> options = message.subspan(kOptionsAt);
    for (size_t at = 0; at + 2 < options.size(); ++at) {
        if (options[at] == DHCP_OPTION_MESSAGE_TYPE && options[at + 2] == DHCP_REQUEST) return true;
    }
    return false;
}

void check_reply(const uint8_t* reply, size_t size) {
    daxo_check(size >= kOptionsAt && reply[0] == DHCP_BOOTREPLY);
    daxo_check(host_order(reply + kOptionsAt - 4) == DHCP_MAGIC_COOKIE);
    const uint32_t address = host_order(reply + 16);
    daxo_check(address > kInterface && address <= kInterface + kLeases);
    const uint8_t type = check_options({reply + kOptionsAt, size - kOptionsAt});
    daxo_check(type == DHCP_OFFER || type == DHCP_ACK);
    if (type != DHCP_ACK) return;
    Mac client;
    memcpy(client.data(), reply + 28, client.size());
    std::erase_if(holders, [&](const auto& held) { return held.second == client; });
    daxo_check(holders.emplace(address, client).second);
}

}  // namespace

// lwIP's datagrams and buffers, for one endpoint and no stack.

extern "C" {

void lwip_glue_crash(const char* message) {
    daxo_crash(message);
}

udp_pcb* udp_new() {
    return &endpoint;
}

void udp_remove(udp_pcb* pcb) {
    daxo_check(pcb == &endpoint);
    receive = nullptr;
}

void udp_bind_netif(udp_pcb* pcb, const netif* bound) {
    daxo_check(pcb == &endpoint && bound == &interface);
}

err_t udp_bind(udp_pcb* pcb, const ip_addr_t*, u16_t port) {
    daxo_check(pcb == &endpoint && port == kServerPort);
    return ERR_OK;
}

void udp_recv(udp_pcb* pcb, udp_recv_fn callback, void* context) {
    daxo_check(pcb == &endpoint);
    receive = callback;
    receive_context = context;
}

err_t udp_sendto(udp_pcb* pcb, pbuf* packet, const ip_addr_t*, u16_t port) {
    daxo_check(pcb == &endpoint && port == kClientPort && packet->len == packet->tot_len);
    check_reply(static_cast<const uint8_t*>(packet->payload), packet->len);
    return ERR_OK;
}

pbuf* pbuf_alloc(pbuf_layer, u16_t length, pbuf_type) {
    auto* packet = static_cast<pbuf*>(calloc(1, sizeof(pbuf) + length));
    packet->payload = packet + 1;
    packet->len = packet->tot_len = length;
    return packet;
}

u8_t pbuf_free(pbuf* packet) {
    free(packet);
    return 1;
}

u16_t pbuf_copy_partial(const pbuf* packet, void* data, u16_t length, u16_t offset) {
    daxo_check(offset == 0);
    const u16_t size = std::min(length, packet->len);
    memcpy(data, packet->payload, size);
    return size;
}

err_t pbuf_take(pbuf* packet, const void* data, u16_t length) {
    daxo_check(length <= packet->len);
    memcpy(packet->payload, data, length);
    return ERR_OK;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    interface.ip_addr.addr = lwip_htonl(kInterface);
    interface.netmask.addr = lwip_htonl(0xFFFFFFFC);
    const DhcpServerConfig config{&interface,      {lwip_htonl(kInterface)},
                                  kServerPort,     {lwip_htonl(kInterface)},
                                  "zelpora.local", kLeases};
    daxo_check(dhserv_init(&config) && receive);
    holders.clear();

    std::span<const uint8_t> datagrams{data, size};
    while (datagrams.size() >= 2) {
        const size_t length =
            std::min<size_t>(datagrams[0] | datagrams[1] << 8, datagrams.size() - 2);
        pbuf* packet = pbuf_alloc(PBUF_TRANSPORT, u16_t(length), PBUF_RAM);
        memcpy(packet->payload, datagrams.data() + 2, length);
        if (may_request(datagrams.subspan(2, length)) && length >= 34) {
            Mac client;
            memcpy(client.data(), datagrams.data() + 2 + 28, client.size());
            std::erase_if(holders, [&](const auto& held) { return held.second == client; });
        }
        datagrams = datagrams.subspan(2 + length);
        ip_addr_t from{};
        receive(receive_context, &endpoint, packet, &from, kClientPort);
    }
    dhserv_deinit();
    return 0;
}
