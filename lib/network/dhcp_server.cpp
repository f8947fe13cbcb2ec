#include "lib/network/dhcp_server.h"

#include <lwip/prot/dhcp.h>
#include <lwip/udp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "lib/daxo/daxo.h"

namespace {

using Bytes = std::span<const uint8_t>;
using Mac = std::array<uint8_t, 6>;
using Packet = daxo::Owned<pbuf, pbuf_free>;

constexpr uint32_t kLeaseTimeS = 86400;
constexpr uint8_t kOptionDomainName = 15;
constexpr size_t kLongestDomain = 200;  // With it, all options still fit a reply.

/// In network byte order.
struct [[gnu::packed]] DhcpMessage {
    uint8_t dp_op, dp_htype, dp_hlen, dp_hops;
    uint32_t dp_xid;
    uint16_t dp_secs, dp_flags;
    uint32_t dp_ciaddr, dp_yiaddr, dp_siaddr, dp_giaddr;
    uint8_t dp_chaddr[16];
    uint8_t dp_legacy[192];
    uint32_t dp_magic;
    uint8_t dp_options[275];
    uint8_t padding;
};
static_assert(sizeof(DhcpMessage) == 516 && offsetof(DhcpMessage, dp_options) == 240);

struct DhcpServerEntry {
    Mac mac;  ///< All zero when vacant.
    uint32_t addr;
    uint32_t lease_time_s;
};

/// The option's data; empty when it is missing.
Bytes find_option(Bytes options, uint8_t code) {
    while (options.size() >= 2 && options[0] != DHCP_OPTION_END) {
        const size_t size = options[0] == DHCP_OPTION_PAD ? 1 : 2 + options[1];
        if (size > options.size()) break;
        if (options[0] == code) return options.subspan(2, options[1]);
        options = options.subspan(size);
    }
    return {};
}

class DhcpServer : daxo::Pinned {
public:
    explicit DhcpServer(const DhcpServerConfig& config)
        : config_(config), leases_(config.max_lease_count) {
        uint32_t address = lwip_ntohl(netif_ip4_addr(config.netif)->addr);
        for (DhcpServerEntry& lease : leases_) lease = {{}, lwip_htonl(++address), kLeaseTimeS};
    }

    bool listen() {
        if (!endpoint_) return false;
        udp_bind_netif(endpoint_, config_.netif);
        udp_recv(
            endpoint_,
            [](void* self, udp_pcb*, pbuf* datagram, const ip_addr_t*, u16_t port) {
                static_cast<DhcpServer*>(self)->receive(Packet{datagram}, port);
            },
            this);
        return udp_bind(endpoint_, IP_ADDR_ANY, config_.port) == ERR_OK;
    }

private:
    void receive(const Packet& datagram, uint16_t client_port) {
        constexpr size_t kFixedPart = offsetof(DhcpMessage, dp_options);
        message_ = {};
        const size_t size = pbuf_copy_partial(datagram, &message_, sizeof message_, 0);
        if (size < kFixedPart) return;

        const Bytes options{message_.dp_options,
                            std::min(size - kFixedPart, sizeof message_.dp_options)};
        const Bytes type = find_option(options, DHCP_OPTION_MESSAGE_TYPE);
        if (type.empty()) return;

        Mac client;
        std::copy_n(message_.dp_chaddr, client.size(), client.begin());
        // The table marks a vacant lease with this address: granted, the lease would stay vacant
        // and go to the next client as well.
        if (client == Mac{}) return;
        if (type[0] == DHCP_DISCOVER) {
            offer(client, client_port);
        } else if (type[0] == DHCP_REQUEST) {
            grant(client, client_port, find_option(options, DHCP_OPTION_REQUESTED_IP));
        }
    }

    void offer(const Mac& client, uint16_t client_port) {
        const DhcpServerEntry* lease = lease_of(client);
        if (!lease) lease = lease_of(Mac{});
        if (lease) reply(DHCP_OFFER, *lease, client_port);
    }

    void grant(const Mac& client, uint16_t client_port, Bytes requested) {
        uint32_t address;
        if (requested.size() != sizeof address) return;
        memcpy(&address, requested.data(), sizeof address);

        if (DhcpServerEntry* held = lease_of(client)) held->mac = {};
        const auto lease = std::ranges::find(leases_, address, &DhcpServerEntry::addr);
        if (lease == leases_.end() || lease->mac != Mac{}) return;
        if (reply(DHCP_ACK, *lease, client_port)) lease->mac = client;
    }

    DhcpServerEntry* lease_of(const Mac& mac) {
        const auto lease = std::ranges::find(leases_, mac, &DhcpServerEntry::mac);
        return lease == leases_.end() ? nullptr : &*lease;
    }

    /// Turns the request into its reply and broadcasts it. False without a buffer.
    bool reply(uint8_t type, const DhcpServerEntry& lease, uint16_t client_port) {
        const Packet packet{pbuf_alloc(PBUF_TRANSPORT, sizeof message_, PBUF_RAM)};
        if (!packet) return false;

        message_.dp_op = DHCP_BOOTREPLY;
        message_.dp_secs = 0;
        message_.dp_flags = 0;
        message_.dp_yiaddr = lease.addr;
        message_.dp_magic = PP_HTONL(DHCP_MAGIC_COOKIE);
        fill_options(type, lease);
        pbuf_take(packet, &message_, sizeof message_);
        udp_sendto(endpoint_, packet, IP_ADDR_BROADCAST, client_port);
        return true;
    }

    void fill_options(uint8_t type, const DhcpServerEntry& lease) {
        std::ranges::fill(message_.dp_options, 0);
        uint8_t* next = message_.dp_options;
        const auto add = [&](uint8_t code, const void* data, uint8_t size) {
            *next++ = code;
            *next++ = size;
            next = std::copy_n(static_cast<const uint8_t*>(data), size, next);
        };
        const auto add_word = [&](uint8_t code, uint32_t word) { add(code, &word, sizeof word); };

        add(DHCP_OPTION_MESSAGE_TYPE, &type, sizeof type);
        add_word(DHCP_OPTION_SERVER_ID, netif_ip4_addr(config_.netif)->addr);
        add_word(DHCP_OPTION_LEASE_TIME, lwip_htonl(lease.lease_time_s));
        add_word(DHCP_OPTION_SUBNET_MASK, netif_ip4_netmask(config_.netif)->addr);
        if (config_.router.addr) add_word(DHCP_OPTION_ROUTER, config_.router.addr);
        if (config_.domain) add(kOptionDomainName, config_.domain, strlen(config_.domain));
        if (config_.dns.addr) add_word(DHCP_OPTION_DNS_SERVER, config_.dns.addr);
        *next = DHCP_OPTION_END;
    }

    const DhcpServerConfig config_;
    std::vector<DhcpServerEntry> leases_;
    DhcpMessage message_;
    daxo::Owned<udp_pcb, udp_remove> endpoint_{udp_new()};
};

DhcpServer* server = nullptr;

}  // namespace

bool dhserv_init(const DhcpServerConfig* config) {
    daxo_check(config && config->netif);
    daxo_check(!config->domain || strlen(config->domain) <= kLongestDomain);
    dhserv_deinit();
    server = new DhcpServer(*config);
    if (server->listen()) return true;
    dhserv_deinit();
    return false;
}

void dhserv_deinit() {
    delete std::exchange(server, nullptr);
}
