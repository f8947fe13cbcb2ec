// The firmware's IP stack against the host's, through libslirp.
#include <lwip/api.h>
#include <lwip/dhcp.h>
#include <lwip/etharp.h>
#include <lwip/priv/tcp_priv.h>
#include <lwip/tcpip.h>

// lwIP's byte-order macros would clash with the host's functions.
#undef htonl
#undef htons
#undef ntohl
#undef ntohs
#undef TCP_MSS

#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "applications/services/network/network.h"
#include "sim/device.h"
#include "sim/outside/listener.h"
#include "tests/unit/harness/kernel.h"

namespace {

// Connects through the host's own loopback to a port that is forwarded to the device. The call
// blocks until the connection is accepted, and the caller owns the returned descriptor. A failure
// is only recorded, so the descriptor comes back even then.
int connect_from_host(uint16_t port) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}, {}};
    EXPECT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return client;
}

// Binding to IP_ADDR_ANY ties the listener to no single address, so it goes on serving after the
// interface's address changes. The caller keeps the listener and may pass it to echo() more than
// once.
netconn* listen_on_device(uint16_t port) {
    netconn* listener = netconn_new(NETCONN_TCP);
    EXPECT_EQ(netconn_bind(listener, IP_ADDR_ANY, port), ERR_OK);
    netconn_listen(listener);
    return listener;
}

// Serves exactly one connection and returns once receiving fails, which is also how the client's
// close shows. The listener stays open for a later call.
void echo(netconn* listener) {
    const NetworkThreadScope scope;
    netconn* connection;
    ASSERT_EQ(netconn_accept(listener, &connection), ERR_OK);
    // Each received pbuf belongs to this loop, and the increment frees it only after its whole
    // chain has been written. NETCONN_COPY is needed for that reason: lwIP may still have to send
    // the bytes after the pbuf is gone.
    for (pbuf* data; netconn_recv_tcp_pbuf(connection, &data) == ERR_OK; pbuf_free(data)) {
        for (pbuf* part = data; part; part = part->next) {
            netconn_write(connection, part->payload, part->len, NETCONN_COPY);
        }
    }
    netconn_delete(connection);
}

// Sends and receives in turns on one thread without blocking. If it sent everything before
// reading, a large transfer could fill the buffers both ways: the server would block in its write,
// stop reading, and so stall the client as well. The generator has its default seed, so each run
// sends the same bytes.
void expect_echo(uint16_t host_port, netconn* listener, size_t size) {
    const test::Thread server([=] { echo(listener); });
    std::string data(size, '\0');
    std::ranges::generate(data, std::minstd_rand());

    const int client = connect_from_host(host_port);
    std::string echoed;
    // The sleep on each turn lets the firmware's threads run between two tries.
    for (size_t sent = 0; echoed.size() < size; daxo_delay_ms(1)) {
        // A full socket gives -1, which counts as nothing sent, so `sent` never steps back. Once
        // all is sent, `&data[sent]` is the string's terminator and the length is 0, which is
        // still a valid call.
        sent += std::max<ssize_t>(0, send(client, &data[sent], size - sent, MSG_DONTWAIT));
        // Static, because 64 KiB would weigh heavily on the thread's stack.
        static char buffer[65536];
        const ssize_t received = recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
        // Zero means that the other end has closed. `echoed` could not grow after that, and the
        // loop would never end.
        if (received == 0) break;
        echoed.append(buffer, std::max<ssize_t>(0, received));
    }
    close(client);
    // Compares inside EXPECT_TRUE so that a failure prints a count, not the whole data twice.
    EXPECT_TRUE(echoed == data) << echoed.size() << " bytes came back";
}

TEST(FarSide, UsbCarriesAMegabyteBothWaysAtOnce) {
    test::start_system();
    ASSERT_TRUE(test::wait_for_console("Mounted"));
    test::follow_real_time();
    const NetworkThreadScope scope;
    {
        // Only the servers' ports are forwarded, so this takes iperf's.
        const NetworkCoreLock lock;
        // The list belongs to lwIP's core, hence the lock around the walk. The walk has no end
        // check: it relies on a listener at 5001 being there by the time the console shows
        // "Mounted".
        tcp_pcb* server = tcp_listen_pcbs.pcbs;
        while (server->local_port != 5001) server = server->next;
        // Closing the firmware's listener frees the port for listen_on_device(5001) below. The
        // lock's block ends before that, as the netconn calls need the core themselves.
        tcp_close(server);
    }
    expect_echo(test::device().machine.ports["usb_iperf"], listen_on_device(5001), 1 << 20);
}

/// An interface of the firmware's stack, wired straight to a far side.
struct Cable {
    // "echo" is the key under which the test finds the host's port in `machine.ports`, and 7 is
    // the port on which the device listens.
    static constexpr sim::ForwardedPort kPorts[] = {{"echo", 0, 7}};

    // Frames from the far side are only queued here, and deliver() hands them to lwIP on its own
    // thread. The listener, the netif's state and the thread all keep this object's address, so a
    // Cable must not move.
    Cable() {
        far_side->to_device.listen(
            [this](sim::PacketView frame) { frames.emplace_back(frame.begin(), frame.end()); });
        const NetworkCoreLock lock;
        // Starts without an address, which the test then gets by DHCP or sets itself. `this`
        // becomes `netif->state`, from which the output function finds its way back to the Cable.
        netif_add_noaddr(&interface, this, set_up, tcpip_input);
        netif_set_default(&interface);
        netif_set_up(&interface);
    }

    static err_t set_up(netif* netif) {
        netif->mtu = 1000;
        netif->hwaddr_len = 6;
        // The value 2 in the first byte marks a locally administered unicast address. The other
        // five bytes stay zero from the initialisation of `interface`.
        netif->hwaddr[0] = 2;
        netif->flags = NETIF_FLAG_BROADCAST | NETIF_FLAG_ETHARP | NETIF_FLAG_LINK_UP;
        netif->output = etharp_output;
        // lwIP takes a plain function pointer, so the lambda captures nothing and reads the Cable
        // from the state. ETH_PAD_SIZE bytes precede the Ethernet header in lwIP's buffers, and
        // the far side gets the frame without them.
        netif->linkoutput = [](struct netif* netif, pbuf* frame) -> err_t {
            const sim::PacketView padded(static_cast<uint8_t*>(frame->payload), frame->len);
            static_cast<Cable*>(netif->state)->far_side->from_device(padded.subspan(ETH_PAD_SIZE));
            return ERR_OK;
        };
        return ERR_OK;
    }

    void deliver() {
        for (;; daxo_delay_ms(1)) {
            // Takes the whole queue at once and leaves an empty one, so a frame that is queued
            // during the loop waits for the next round and does not disturb the iteration.
            for (const sim::Packet& frame : std::exchange(frames, {})) {
                pbuf* packet = pbuf_alloc(PBUF_RAW, frame.size() + ETH_PAD_SIZE, PBUF_POOL);
                // Writes behind the padding that lwIP expects before the Ethernet header, the
                // reverse of what the output function strips.
                pbuf_take_at(packet, frame.data(), frame.size(), ETH_PAD_SIZE);
                tcpip_input(packet, &interface);
            }
        }
    }

    std::unique_ptr<sim::FarSide> far_side = sim::FarSide::make(test::device().machine, "", kPorts);
    std::vector<sim::Packet> frames;
    netif interface {};
    // Declared last because the thread starts during member initialisation, before the
    // constructor's body, and deliver() uses the members above. Until frames arrive it finds an
    // empty queue.
    test::Thread thread{[this] { deliver(); }};
};

TEST(FarSide, AGatewayLeasesLeadsToTheLoopbackAndFollowsTheDevicesAddress) {
    test::start_system();
    test::follow_real_time();
    const NetworkThreadScope scope;
    // Never deleted: its thread loops for good, and lwIP keeps a pointer to its interface.
    auto* cable = new Cable;
    cable->far_side->link_up({.address = sim::ipv4(10, 0, 9, 1),
                              .netmask = sim::ipv4(255, 255, 255, 0),
                              .reach = sim::Subnet::Reach::Loopback,
                              .first_lease = sim::ipv4(10, 0, 9, 50),
                              .mtu = 1000});
    {
        const NetworkCoreLock lock;
        dhcp_start(&cable->interface);
    }
    // The lease is the first and only one taken here, so it must be `first_lease`, 10.0.9.50.
    ASSERT_TRUE(test::wait_until([&] { return dhcp_supplied_address(&cable->interface); }));
    EXPECT_STREQ(ipaddr_ntoa(&cable->interface.ip_addr), "10.0.9.50");

    netconn* listener = listen_on_device(7);
    expect_echo(test::device().machine.ports["echo"], listener, 20'000);

    const sim::Listener server(0);
    EXPECT_EQ(netconn_connect(netconn_new(NETCONN_TCP), &cable->interface.gw, server.port()),
              ERR_OK);

    {
        const NetworkCoreLock lock;
        dhcp_release_and_stop(&cable->interface);
        const ip4_addr_t address{ipaddr_addr("10.0.9.77")};
        const ip4_addr_t netmask{ipaddr_addr("255.255.255.0")};
        netif_set_addr(&cable->interface, &address, &netmask, nullptr);
    }
    expect_echo(test::device().machine.ports["echo"], listener, 100);
}

}  // namespace
