#include "applications/services/network/network.h"

#include <gmock/gmock.h>
#include <lwip/etharp.h>
#include <lwip/inet_chksum.h>
#include <lwip/ip4.h>
#include <lwip/memp.h>
#include <lwip/priv/tcp_priv.h>
#include <lwip/prot/iana.h>
#include <lwip/raw.h>
#include <lwip/sockets.h>
#include <lwip/stats.h>
#include <lwip/sys.h>
#include <lwip/tcp.h>
#include <lwip/udp.h>
#include <netif/ethernet.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "applications/services/network/netstat.h"
#include "applications/services/usb_network/usb_network.h"
#include "tests/unit/harness/terminal.h"

namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::StartsWith;

class IpStack : public testing::Test {
protected:
    void SetUp() override {
        test::start_system();
        daxo::Record<UsbNetwork>{RECORD_USB_NETWORK};
    }
};

sockaddr_in loopback(uint16_t port) {
    return {sizeof(sockaddr_in), AF_INET, lwip_htons(port), {PP_HTONL(INADDR_LOOPBACK)}, {}};
}

TEST_F(IpStack, SocketsTalkOverLoopbackAndNetstatListsThem) {
    const NetworkThreadScope scope;
    const sockaddr_in server = loopback(7000);
    const auto* address = reinterpret_cast<const sockaddr*>(&server);
    const int listener = lwip_socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(lwip_bind(listener, address, sizeof server), 0);
    ASSERT_EQ(lwip_listen(listener, 4), 0);
    const int client = lwip_socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(lwip_connect(client, address, sizeof server), 0);
    // The client is connected once the listener's answer comes; the listener, once the client's.
    ASSERT_TRUE(test::wait_until([] {
        const NetworkCoreLock lock;
        for (const tcp_pcb* pcb = tcp_active_pcbs; pcb; pcb = pcb->next) {
            if (pcb->local_port == 7000 && pcb->state == ESTABLISHED) return true;
        }
        return false;
    }));

    const std::string table = test::Terminal().run("netstat");
    EXPECT_THAT(table,
                HasSubstr("TCP    1      0      127.0.0.1:7000         *:*                    "
                          "LISTEN\033[0K\r\n"));
    EXPECT_THAT(table, ContainsRegex("127.0.0.1:[0-9]+ +127.0.0.1:7000 +ESTABLISHED"));

    const int accepted = lwip_accept(listener, nullptr, nullptr);
    const auto readable = [&] {
        fd_set sockets;
        FD_ZERO(&sockets);
        FD_SET(accepted, &sockets);
        timeval limit{0, 50'000};
        return lwip_select(accepted + 1, &sockets, nullptr, nullptr, &limit);
    };
    EXPECT_EQ(readable(), 0);
    lwip_send(client, "ping", 5, 0);
    EXPECT_EQ(readable(), 1);
    char text[8];
    ASSERT_EQ(lwip_recv(accepted, text, sizeof text, 0), 5);
    EXPECT_STREQ(text, "ping");
}

/// A SYN from 127.0.0.1:40000 to 127.0.0.1:7001.
pbuf* syn_to_7001(uint32_t seqno) {
    uint8_t segment[20] = {0x9c, 0x40, 0x1b, 0x59};
    const uint32_t sequence = lwip_htonl(seqno);
    memcpy(&segment[4], &sequence, sizeof sequence);
    segment[12] = 5 << 4;
    segment[13] = TCP_SYN;
    segment[14] = segment[15] = 0xff;
    const ip_addr_t loopback_address = IPADDR4_INIT(PP_HTONL(INADDR_LOOPBACK));
    const daxo::Owned<pbuf, pbuf_free> tcp{pbuf_alloc(PBUF_RAW, sizeof segment, PBUF_RAM)};
    pbuf_take(tcp, segment, sizeof segment);
    const uint16_t checksum =
        ip_chksum_pseudo(tcp, IP_PROTO_TCP, sizeof segment, &loopback_address, &loopback_address);
    memcpy(&segment[16], &checksum, sizeof checksum);

    uint8_t packet[40] = {0x45, 0, 0, sizeof packet, 0, 0, 0, 0, 64, IP_PROTO_TCP};
    memcpy(&packet[12], &loopback_address, 4);
    memcpy(&packet[16], &loopback_address, 4);
    const uint16_t header_checksum = inet_chksum(packet, 20);
    memcpy(&packet[10], &header_checksum, sizeof header_checksum);
    memcpy(&packet[20], segment, sizeof segment);
    pbuf* ip = pbuf_alloc(PBUF_LINK, sizeof packet, PBUF_RAM);
    pbuf_take(ip, packet, sizeof packet);
    return ip;
}

TEST_F(IpStack, OnlyASynThatBeginsAfterTheOldConnectionEndsItsWait) {
    const NetworkThreadScope scope;
    const sockaddr_in server = loopback(7001);
    const sockaddr_in client = loopback(40000);
    const int listener = lwip_socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(lwip_bind(listener, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
    ASSERT_EQ(lwip_listen(listener, 4), 0);
    const int peer = lwip_socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(lwip_bind(peer, reinterpret_cast<const sockaddr*>(&client), sizeof client), 0);
    ASSERT_EQ(lwip_connect(peer, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
    lwip_close(lwip_accept(listener, nullptr, nullptr));  // This side closes first, and waits.
    char received;
    EXPECT_EQ(lwip_recv(peer, &received, 1, 0), 0);
    lwip_close(peer);

    const auto waiting = [] {
        const NetworkCoreLock lock;
        return tcp_tw_pcbs;
    };
    ASSERT_TRUE(test::wait_until([&] { return waiting() != nullptr; }));
    const uint32_t end = waiting()->rcv_nxt;
    for (const auto& [seqno, ends_the_wait] :
         {std::pair{end - 1, false}, {end, false}, {end + 1, true}}) {
        {
            const NetworkCoreLock lock;
            netif* loop = netif_list;
            while (std::string_view(loop->name, 2) != "lo") loop = loop->next;
            ip4_input(syn_to_7001(seqno), loop);
        }
        if (ends_the_wait) {
            EXPECT_TRUE(test::wait_until([&] { return waiting() == nullptr; })) << seqno - end;
        } else {
            daxo_delay_ms(10);
            EXPECT_NE(waiting(), nullptr) << seqno - end;
        }
    }
}

bool is_readable_within(int socket, timeval limit) {
    fd_set sockets;
    FD_ZERO(&sockets);
    FD_SET(socket, &sockets);
    return lwip_select(socket + 1, &sockets, nullptr, nullptr, &limit) > 0;
}

struct Readiness {
    bool readable;
    bool writable;

    bool operator==(const Readiness&) const = default;
    friend void PrintTo(const Readiness& readiness, std::ostream* out) {
        *out << (readiness.readable ? "readable" : "not readable") << ", "
             << (readiness.writable ? "writable" : "not writable");
    }
};

Readiness readiness_of(int socket) {
    fd_set readable;
    fd_set writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_SET(socket, &readable);
    FD_SET(socket, &writable);
    timeval now{0, 0};
    lwip_select(socket + 1, &readable, &writable, nullptr, &now);
    return {FD_ISSET(socket, &readable) != 0, FD_ISSET(socket, &writable) != 0};
}

// Closing a socket gives its slot back before the stack is through with the netconn, which still
// signals. A socket that takes the slot in between must not hear it: a readable mark without data
// would keep a thread in recv for good, and a writable one would pass for a finished connect.
TEST_F(IpStack, ASocketInAClosedOnesSlotHearsNothingOfIt) {
    const NetworkThreadScope scope;
    const daxo::Finally restore{[priority = daxo_thread_get_current_priority()] {
        daxo_thread_set_current_priority(priority);
    }};
    daxo_thread_set_current_priority(DaxoThreadPriorityHigh);
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
        SCOPED_TRACE(type == SOCK_DGRAM ? "UDP" : "TCP");
        const int closed = lwip_socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(closed, 0);

        // The close marks the socket readable as it begins, which wakes this thread, the higher;
        // it takes the core lock as soon as the close lets go of it, so that the close, having
        // given the slot back, waits for the lock once more.
        test::Thread closer(
            [&] {
                const NetworkThreadScope closer_scope;
                lwip_close(closed);
            },
            DaxoThreadPriorityLow);
        ASSERT_TRUE(is_readable_within(closed, {1, 0}));
        {
            const NetworkCoreLock lock;
            // A free slot is no socket.
            ASSERT_TRUE(test::wait_until([&] { return lwip_fcntl(closed, F_GETFL, 0) < 0; }));
        }
        std::vector<int> taken;
        while (taken.empty() || (taken.back() != closed && taken.size() < MEMP_NUM_NETCONN)) {
            taken.push_back(lwip_socket(AF_INET, type, 0));
        }
        ASSERT_EQ(taken.back(), closed);
        closer.join();

        const int at_rest = lwip_socket(AF_INET, type, 0);
        EXPECT_EQ(readiness_of(closed), readiness_of(at_rest));
        lwip_close(at_rest);
        for (const int socket : taken) lwip_close(socket);
    }
}

TEST_F(IpStack, NetstatShowsPoolsRefreshesAndExplainsItself) {
    test::Terminal terminal;
    const std::string pools = terminal.run("netstat --stats");
    EXPECT_EQ(std::ranges::count(pools, '\033'), 1 + 16);
    EXPECT_THAT(pools, ContainsRegex("RAW_PCB +0 +8 +0 +0 +0.*PBUF_POOL +[0-9]+ +128 "));
    EXPECT_THAT(terminal.run("netstat -x -y"),
                StartsWith("Unknown argument: -x\r\nUsage: netstat [options]\r\n"));

    const auto two_screens = ContainsRegex("1;1HPool.*0J.*1;1HPool");
    EXPECT_THAT(terminal.type_until(
                    "netstat -s -c\r",
                    [&](const std::string& answer) { return testing::Value(answer, two_screens); }),
                two_screens);
    EXPECT_THAT(terminal.type_until("\x03"), testing::EndsWith(">: "));
}

TEST_F(IpStack, IsOverloadedFrom85PercentOfAWatchedPool) {
    const auto fill = [](memp_t pool, size_t used) {
        while (lwip_stats.memp[pool]->used < used) memp_malloc(pool);
    };
    fill(MEMP_RAW_PCB, 8);
    fill(MEMP_NETCONN, 108);
    EXPECT_FALSE(netstat_is_overloaded(NetstatLogOnOverload));
    fill(MEMP_NETCONN, 109);
    EXPECT_TRUE(netstat_is_overloaded(NetstatLogOnOverload));
    EXPECT_TRUE(test::wait_for_console("Overload: pool NETCONN: 109/128(85% >= 85%)"));
}

/// An empty datagram to port 9, without a UDP checksum.
pbuf* datagram(const char* from, const char* to) {
    uint8_t bytes[28] = {0x45, 0, 0, 28, 0, 0, 0, 0, 64, IP_PROTO_UDP};
    const uint32_t addresses[] = {ipaddr_addr(from), ipaddr_addr(to)};
    memcpy(&bytes[12], addresses, sizeof addresses);
    const uint16_t checksum = inet_chksum(bytes, 20);
    memcpy(&bytes[10], &checksum, sizeof checksum);
    bytes[23] = 9;
    bytes[25] = 8;
    pbuf* packet = pbuf_alloc(PBUF_LINK, sizeof bytes, PBUF_RAM);
    pbuf_take(packet, bytes, sizeof bytes);
    return packet;
}

TEST_F(IpStack, APeerCannotPassForAUsbOrLocalOne) {
    const NetworkCoreLock lock;
    static netif wifi;
    const ip4_addr_t address{ipaddr_addr("192.168.9.2")};
    netif_add(
        &wifi, &address, nullptr, nullptr, nullptr,
        [](netif* netif) -> err_t {
            network_netif_assign_name(netif, NetworkNetifWifi);
            return ERR_OK;
        },
        ip4_input);
    netif* usb = network_find_netif(NetworkNetifUsb);
    ASSERT_EQ(network_find_netif(NetworkNetifWifi), &wifi);
    netif_set_up(&wifi);
    netif_set_up(usb);

    bool delivered;
    udp_pcb* endpoint = udp_new();
    udp_bind(endpoint, IP_ADDR_ANY, 9);
    udp_recv(
        endpoint,
        [](void* flag, udp_pcb*, pbuf* packet, const ip_addr_t*, u16_t) {
            *static_cast<bool*>(flag) = pbuf_free(packet);
        },
        &delivered);

    const struct {
        netif* over;
        const char* from;
        const char* to;
        bool delivered;
    } cases[] = {
        {&wifi, "192.168.9.1", "192.168.9.2", true}, {&wifi, "192.168.9.1", "10.0.4.20", false},
        {&wifi, "127.0.0.1", "192.168.9.2", false},  {&wifi, "192.168.9.1", "127.0.0.1", false},
        {usb, "10.0.4.21", "10.0.4.20", true},       {usb, "127.8.0.1", "10.0.4.20", false},
        {usb, "10.0.4.21", "127.0.0.1", false},
    };
    const size_t heap_used = lwip_stats.mem.used;
    for (const auto& row : cases) {
        delivered = false;
        ip4_input(datagram(row.from, row.to), row.over);
        EXPECT_EQ(delivered, row.delivered) << row.from << " to " << row.to;
    }
    EXPECT_EQ(lwip_stats.mem.used, heap_used);
}

/// An Ethernet network of the test's own, whose frames the test reads and answers. As one of the
/// device's networks, it takes frames as a driver hands them over.
struct Lan {
    explicit Lan(const char* address, uint8_t id, std::optional<NetworkNetif> as = {}) : as(as) {
        const ip4_addr_t own{ipaddr_addr(address)};
        const ip4_addr_t mask{PP_HTONL(0xffffff00U)};
        netif_add(&netif, &own, &mask, nullptr, this, set_up, as ? network_input : ethernet_input);
        netif.hwaddr[ETH_HWADDR_LEN - 1] = id;
        netif_set_up(&netif);
        netif_set_link_up(&netif);
    }
    ~Lan() { netif_remove(&netif); }

    /// The peer `host` of this network answers the device's ARP request.
    void answer_arp(uint8_t host) {
        const eth_addr device_mac = *reinterpret_cast<const eth_addr*>(netif.hwaddr);
        const eth_addr peer_mac = mac_of(host);
        const ip4_addr_t peer_ip = peer(host);
        pbuf* frame = pbuf_alloc(PBUF_RAW, SIZEOF_ETH_HDR + SIZEOF_ETHARP_HDR, PBUF_RAM);
        auto* ethernet = static_cast<eth_hdr*>(frame->payload);
        *ethernet = {};
        ethernet->dest = device_mac;
        ethernet->src = peer_mac;
        ethernet->type = PP_HTONS(ETHTYPE_ARP);
        auto* arp = reinterpret_cast<etharp_hdr*>(ethernet + 1);
        arp->hwtype = PP_HTONS(LWIP_IANA_HWTYPE_ETHERNET);
        arp->proto = PP_HTONS(ETHTYPE_IP);
        arp->hwlen = ETH_HWADDR_LEN;
        arp->protolen = sizeof(ip4_addr_t);
        arp->opcode = PP_HTONS(ARP_REPLY);
        arp->shwaddr = peer_mac;
        memcpy(&arp->sipaddr, &peer_ip, sizeof peer_ip);
        arp->dhwaddr = device_mac;
        memcpy(&arp->dipaddr, netif_ip4_addr(&netif), sizeof(ip4_addr_t));
        netif.input(frame, &netif);
    }

    /// Sends a datagram's worth to `host`, as the IP layer does.
    void send_to(uint8_t host) {
        pbuf* packet = pbuf_alloc(PBUF_IP, 20, PBUF_RAM);
        const ip4_addr_t peer_ip = peer(host);
        etharp_query(&netif, &peer_ip, packet);
        pbuf_free(packet);
    }

    /// The frames sent since the last call, as "IP to N" or "ARP".
    std::vector<std::string> sent() { return std::exchange(frames, {}); }

    ip4_addr_t peer(uint8_t host) const {
        return {(ip4_addr_get_u32(netif_ip4_addr(&netif)) & PP_HTONL(0xffffff00U)) |
                PP_HTONL(host)};
    }
    eth_addr mac_of(uint8_t host) const { return {{2, 0, 0, netif.hwaddr[5], 0, host}}; }

    std::optional<NetworkNetif> as;
    struct netif netif {};
    std::vector<std::string> frames;

private:
    static err_t set_up(struct netif* netif) {
        if (const auto as = static_cast<Lan*>(netif->state)->as) {
            network_netif_assign_name(netif, *as);
        }
        netif->mtu = 1500;
        netif->hwaddr_len = ETH_HWADDR_LEN;
        netif->flags = NETIF_FLAG_BROADCAST | NETIF_FLAG_ETHARP | NETIF_FLAG_ETHERNET;
        netif->output = etharp_output;
        netif->linkoutput = record;
        return ERR_OK;
    }

    static err_t record(struct netif* netif, pbuf* frame) {
        auto* lan = static_cast<Lan*>(netif->state);
        const auto* ethernet = static_cast<const eth_hdr*>(frame->payload);
        lan->frames.push_back(ethernet->type == PP_HTONS(ETHTYPE_ARP)
                                  ? std::string("ARP")
                                  : "IP to " + std::to_string(ethernet->dest.addr[5]));
        return ERR_OK;
    }
};

TEST_F(IpStack, NewNeighboursOnOneNetworkLeaveTheOtherItsArpEntries) {
    const NetworkCoreLock lock;
    Lan usb{"10.9.4.20", 1};
    Lan wifi{"10.9.7.2", 2};
    // Over each, the other floods: far more new peers than the table holds, each sent to and
    // half of them answering.
    for (const auto& [served, flooded] : {std::pair{&usb, &wifi}, {&wifi, &usb}}) {
        for (const bool resolved_before : {true, false}) {
            SCOPED_TRACE(served == &usb ? "USB served" : "Wi-Fi served");
            SCOPED_TRACE(resolved_before ? "resolved before" : "waiting for the answer");
            constexpr uint8_t kPeer = 1;
            served->send_to(kPeer);
            if (resolved_before) served->answer_arp(kPeer);
            etharp_tmr();  // A second passes, and the served peer's entry is the oldest.
            static_cast<void>(served->sent());

            for (uint8_t host = 10; host < 10 + 4 * ARP_TABLE_SIZE; ++host) {
                flooded->send_to(host);
                if (host % 2) flooded->answer_arp(host);
            }

            if (resolved_before) {
                served->send_to(kPeer);
            } else {
                served->answer_arp(kPeer);
            }
            EXPECT_THAT(served->sent(), testing::ElementsAre("IP to 1"));
            etharp_cleanup_netif(&served->netif);
            etharp_cleanup_netif(&flooded->netif);
        }
    }
}

constexpr uint8_t kKeptProtocol = 253;  // For experiments.

/// An Ethernet frame with an empty datagram of that protocol from a peer of `lan` to the device.
std::vector<uint8_t> frame_to(const Lan& lan) {
    std::vector<uint8_t> frame(SIZEOF_ETH_HDR - ETH_PAD_SIZE + IP_HLEN);
    const eth_addr peer_mac = lan.mac_of(1);
    memcpy(&frame[0], lan.netif.hwaddr, ETH_HWADDR_LEN);
    memcpy(&frame[ETH_HWADDR_LEN], &peer_mac, ETH_HWADDR_LEN);
    frame[2 * ETH_HWADDR_LEN] = ETHTYPE_IP >> 8;
    uint8_t* ip = &frame[SIZEOF_ETH_HDR - ETH_PAD_SIZE];
    const uint8_t header[] = {0x45, 0, 0, IP_HLEN, 0, 0, 0, 0, 64, kKeptProtocol};
    memcpy(ip, header, sizeof header);
    const ip4_addr_t from = lan.peer(1);
    memcpy(&ip[12], &from, sizeof from);
    memcpy(&ip[16], netif_ip4_addr(&lan.netif), sizeof(ip4_addr_t));
    const uint16_t checksum = inet_chksum(ip, IP_HLEN);
    memcpy(&ip[10], &checksum, sizeof checksum);
    return frame;
}

/// Keeps every datagram of that protocol that the stack takes in, as the stack itself keeps a
/// segment that waits for a lost one before it, or data that its reader has not yet taken.
class Keeper {
public:
    Keeper() {
        const NetworkCoreLock lock;
        pcb_ = raw_new(kKeptProtocol);
        raw_recv(pcb_, keep, this);
    }

    ~Keeper() {
        release();
        const NetworkCoreLock lock;
        raw_remove(pcb_);
    }

    size_t kept_from(const netif& over) {
        const NetworkCoreLock lock;
        return std::ranges::count(kept_, &over, &std::pair<pbuf*, netif*>::second);
    }

    void release() {
        const NetworkCoreLock lock;
        for (const auto& [packet, _] : std::exchange(kept_, {})) pbuf_free(packet);
    }

private:
    static u8_t keep(void* self, raw_pcb*, pbuf* packet, const ip_addr_t*) {
        static_cast<Keeper*>(self)->kept_.emplace_back(packet, ip_current_input_netif());
        return 1;
    }

    raw_pcb* pcb_;
    std::vector<std::pair<pbuf*, netif*>> kept_;
};

/// The device's two networks, as the test's own.
struct TwoNetworks {
    TwoNetworks() {
        const NetworkCoreLock lock;
        wifi.emplace("10.9.7.2", 1, NetworkNetifWifi);
        usb.emplace("10.9.4.20", 2, NetworkNetifUsb);
    }

    ~TwoNetworks() {
        const NetworkCoreLock lock;
        wifi.reset();
        usb.reset();
    }

    std::optional<Lan> wifi;
    std::optional<Lan> usb;
};

/// What holds a flooded network's frames: a stack too busy to take them from its queue, or one
/// that keeps them once taken.
enum class Holding : uint8_t { StackBusy, StackKeeps };

struct Flood {
    bool over_wifi;
    Holding holding;
    size_t share;  ///< Of the queue's 64 places, or of the pool's 128 buffers.
};

class AFlood : public IpStack, public testing::WithParamInterface<Flood> {};

TEST_P(AFlood, OnOneNetworkLeavesTheOtherRoomToReceive) {
    const auto [over_wifi, holding, share] = GetParam();
    TwoNetworks networks;
    Lan& flooded = over_wifi ? *networks.wifi : *networks.usb;
    Lan& other = over_wifi ? *networks.usb : *networks.wifi;
    Keeper keeper;

    size_t accepted = 0;
    {
        std::optional<NetworkCoreLock> busy;
        if (holding == Holding::StackBusy) busy.emplace();
        while (accepted <= share && network_receive(&flooded.netif, frame_to(flooded)) == ERR_OK) {
            ++accepted;
            if (holding == Holding::StackBusy) continue;
            ASSERT_TRUE(
                test::wait_until([&] { return keeper.kept_from(flooded.netif) == accepted; }));
        }
        EXPECT_EQ(accepted, share);
        EXPECT_EQ(network_receive(&other.netif, frame_to(other)), ERR_OK);
    }
    ASSERT_TRUE(test::wait_until([&] { return keeper.kept_from(other.netif) == 1; }));
    EXPECT_EQ(keeper.kept_from(flooded.netif), share);
    // Nor does the servers' overload refusal answer the other network for the flood's sake.
    EXPECT_FALSE(netstat_is_overloaded(NetstatLogNever));

    keeper.release();
    EXPECT_EQ(network_receive(&flooded.netif, frame_to(flooded)), ERR_OK);
    EXPECT_TRUE(test::wait_until([&] { return keeper.kept_from(flooded.netif) == 1; }));
}

INSTANTIATE_TEST_SUITE_P(
    Networks, AFlood,
    testing::Values(Flood{true, Holding::StackBusy, 24}, Flood{false, Holding::StackBusy, 24},
                    Flood{true, Holding::StackKeeps, 64}, Flood{false, Holding::StackKeeps, 64}),
    [](const testing::TestParamInfo<Flood>& info) {
        return std::string(info.param.over_wifi ? "Wifi" : "Usb") +
               (info.param.holding == Holding::StackBusy ? "IntoABusyStack" : "KeptByTheStack");
    });

/// A TCP segment from port `from` of the peer of `lan` to port 7002 of the device, as an Ethernet
/// frame, with a byte of data unless it is a SYN.
std::vector<uint8_t> segment_to(const Lan& lan, uint16_t from, uint32_t seqno, uint32_t ackno,
                                uint8_t flags) {
    const size_t data = flags & TCP_SYN ? 0 : 1;
    std::vector<uint8_t> frame = frame_to(lan);
    uint8_t* ip = &frame[SIZEOF_ETH_HDR - ETH_PAD_SIZE];
    ip[9] = IP_PROTO_TCP;
    ip[3] = IP_HLEN + TCP_HLEN + data;
    ip[10] = ip[11] = 0;
    const uint16_t header_checksum = inet_chksum(ip, IP_HLEN);
    memcpy(&ip[10], &header_checksum, sizeof header_checksum);

    uint8_t tcp[TCP_HLEN + 1] = {};
    const uint16_t ports[] = {lwip_htons(from), lwip_htons(7002)};
    const uint32_t numbers[] = {lwip_htonl(seqno), lwip_htonl(ackno)};
    memcpy(&tcp[0], ports, sizeof ports);
    memcpy(&tcp[4], numbers, sizeof numbers);
    tcp[12] = 5 << 4;
    tcp[13] = flags;
    tcp[14] = tcp[15] = 0xff;
    const ip4_addr_t peer = lan.peer(1);
    const daxo::Owned<pbuf, pbuf_free> checked{pbuf_alloc(PBUF_RAW, TCP_HLEN + data, PBUF_RAM)};
    pbuf_take(checked, tcp, TCP_HLEN + data);
    const uint16_t checksum =
        ip_chksum_pseudo(checked, IP_PROTO_TCP, TCP_HLEN + data, &peer, netif_ip4_addr(&lan.netif));
    memcpy(&tcp[16], &checksum, sizeof checksum);
    frame.insert(frame.end(), tcp, tcp + TCP_HLEN + data);
    return frame;
}

TEST_F(IpStack, AFloodsSegmentsOutOfOrderGiveWayToItsNextFrames) {
    TwoNetworks networks;
    tcp_pcb* listener;
    {
        const NetworkCoreLock lock;
        listener = tcp_new();
        tcp_bind(listener, IP_ADDR_ANY, 7002);
        listener = tcp_listen(listener);
        tcp_accept(listener, [](void*, tcp_pcb*, err_t) -> err_t { return ERR_OK; });
        networks.wifi->answer_arp(1);
        networks.usb->answer_arp(1);
    }
    const auto pool_used = [] { return lwip_stats.memp[MEMP_PBUF_POOL]->used; };
    const auto device_sequence = [](uint16_t peer_port) -> std::optional<uint32_t> {
        const NetworkCoreLock lock;
        for (const tcp_pcb* pcb = tcp_active_pcbs; pcb; pcb = pcb->next) {
            if (pcb->remote_port == peer_port) return pcb->snd_nxt;
        }
        return std::nullopt;
    };
    // Each connection's first byte is lost, and all after it wait for it.
    for (Lan* flooded : {&*networks.wifi, &*networks.usb}) {
        SCOPED_TRACE(flooded == &*networks.wifi ? "over Wi-Fi" : "over USB");
        bool refused = false;
        for (uint16_t port = 41000; !refused && port < 41000 + 8; ++port) {
            const auto syn = segment_to(*flooded, port, 0, 0, TCP_SYN);
            refused = network_receive(&flooded->netif, syn) == ERR_MEM;
            if (refused) break;
            std::optional<uint32_t> acknowledged;
            ASSERT_TRUE(test::wait_until([&] {
                acknowledged = device_sequence(port);
                return acknowledged.has_value();
            }));
            for (uint32_t seqno = 2; !refused && seqno < 2 + TCP_OOSEQ_MAX_PBUFS; ++seqno) {
                const auto frame = segment_to(*flooded, port, seqno, *acknowledged, TCP_ACK);
                const uint32_t held = pool_used();
                refused = network_receive(&flooded->netif, frame) == ERR_MEM;
                if (refused) break;
                ASSERT_TRUE(test::wait_until([&] { return pool_used() > held; }));
            }
        }
        EXPECT_TRUE(refused);
        // Their senders would send them again, and the network receives once more.
        EXPECT_TRUE(test::wait_until(
            [&] { return network_receive(&flooded->netif, frame_to(*flooded)) == ERR_OK; }));
        const NetworkCoreLock lock;
        for (tcp_pcb* pcb = tcp_active_pcbs; pcb;) {
            tcp_pcb* next = pcb->next;
            if (pcb->local_port == 7002) tcp_abort(pcb);
            pcb = next;
        }
    }
    const NetworkCoreLock lock;
    tcp_close(listener);
}

TEST_F(IpStack, StopsWhenCalledWithoutTheCoreLock) {
    // A crash report is dropped while another thread is in the middle of a log line.
    daxo_log_set_level(DaxoLogLevelNone);
    daxo_delay_ms(100);
    EXPECT_DEATH(tcp_new(), "Function called without core lock");
}

TEST(IpStackPort, AThreadThatEndsGivesEverythingBack) {
    const auto run_one = [] {
        bool ran = false;
        sys_thread_new(
            "Brief",
            [](void* flag) {
                sys_arch_netconn_sem_alloc();
                sys_arch_netconn_sem_alloc();
                sys_arch_netconn_sem_free();
                *static_cast<bool*>(flag) = !sys_arch_netconn_sem_get();
            },
            &ran, 1024, 0);
        EXPECT_TRUE(test::wait_until([&] { return ran; }));
        return ran;
    };
    ASSERT_TRUE(run_one());
    const size_t free_heap = memmgr_get_free_heap();
    ASSERT_TRUE(run_one());
    // Its stack and record come back once the kernel has reclaimed it, after it ended.
    EXPECT_TRUE(test::wait_until([&] { return memmgr_get_free_heap() == free_heap; }))
        << free_heap - memmgr_get_free_heap() << " bytes are still held";
}

}  // namespace
