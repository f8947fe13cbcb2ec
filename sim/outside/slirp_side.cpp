/*
 * Connects libslirp to the poller and to the device's link. The listeners live as long as the
 * object, while the libslirp instance lasts from `link_up` to `link_down`; `forward_to` lends it
 * duplicates of the listeners and follows the address in the device's ARP frames. In each poll,
 * `prepare` registers libslirp's sockets and a second watch on forwarded connections, then
 * `dispatch` gives resets to the relay before libslirp handles its events. `polled_` ties the two
 * together: it is cleared when the instance or its forwards change, so that outdated indices are
 * not used.
 */
#include "sim/outside/slirp_side.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <slirp/libslirp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "sim/fail.h"

namespace sim {
namespace {

// In ARP, eight fixed bytes and the sender's six-byte MAC precede its IPv4 address.
constexpr size_t kArpSenderAt = kEthernetHeaderSize + 14;
constexpr size_t kIpDestinationAt = kEthernetHeaderSize + 16;

constexpr std::pair<int, short> kPollFlags[] = {
    {SLIRP_POLL_IN, POLLIN},   {SLIRP_POLL_OUT, POLLOUT}, {SLIRP_POLL_PRI, POLLPRI},
    {SLIRP_POLL_ERR, POLLERR}, {SLIRP_POLL_HUP, POLLHUP},
};

in_addr to_in_addr(Ipv4 address) {
    return {htonl(address)};
}

struct Watching {
    Poller& poller;
    std::vector<int>& descriptors;
};

// libslirp keeps the returned index and hands it to `events_of` after the wait. The descriptor is
// also noted, for `prepare` to examine once the fill is over.
int watch_descriptor(int descriptor, int wanted, void* watching) {
    short events = 0;
    for (const auto& [slirp_flag, poll_flag] : kPollFlags) {
        if (wanted & slirp_flag) events |= poll_flag;
    }
    auto& [poller, descriptors] = *static_cast<Watching*>(watching);
    descriptors.push_back(descriptor);
    return poller.watch(descriptor, events);
}

// Returns 0 on failure. A listening socket has no peer, which is how `learn` tells it from an
// accepted connection.
uint16_t port_of(int descriptor, bool peer) {
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    const auto name = peer ? getpeername : getsockname;
    if (name(descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        address.sin_family != AF_INET) {
        return 0;
    }
    return ntohs(address.sin_port);
}

int events_of(int index, void* poller) {
    int events = 0;
    for (const auto& [slirp_flag, poll_flag] : kPollFlags) {
        if (static_cast<const Poller*>(poller)->events(index) & poll_flag) events |= slirp_flag;
    }
    return events;
}

}  // namespace

SlirpSide::SlirpSide(Machine& machine, std::span<const ForwardedPort> ports)
    : clock_(machine.clock) {
    for (const ForwardedPort& port : ports) {
        forwards_.emplace_back(machine.port_for(port.usual), port.on_device);
        // Read back from the socket, because a listener opened on port 0 gets whichever port is
        // free.
        machine.ports[port.name] = forwards_.back().listener.port();
    }
    relay_.send = [this](PacketView frame) { to_device(frame); };
    // The poller keeps a plain pointer and has no way to remove it, so this object must outlive
    // the last poll.
    machine.poller.add(*this);
}

void SlirpSide::link_up(const Subnet& subnet) {
    // Without IPv6 it asks for no timer objects: TCP's timers run in `dispatch`.
    static constexpr SlirpCb kCallbacks = {
        .send_packet = [](const void* frame, size_t size, void* self) -> ssize_t {
            static_cast<SlirpSide*>(self)->to_device({static_cast<const uint8_t*>(frame), size});
            return size;
        },
        .guest_error = [](const char*, void*) {},
        .clock_get_ns = [](void* self) -> int64_t {
            return static_cast<SlirpSide*>(self)->clock_.now().count();
        },
        .register_poll_fd = [](int, void*) {},
        .unregister_poll_fd = [](int, void*) {},
        .notify = [](void*) {},
    };

    // Also makes a second `link_up` in a row start from a fresh instance.
    link_down();
    subnet_ = subnet;
    const bool alone = subnet.reach == Subnet::Reach::Nothing;
    const SlirpConfig config{
        .version = 4,
        .restricted = alone,
        .in_enabled = true,
        .vnetwork = to_in_addr(subnet.address & subnet.netmask),
        .vnetmask = to_in_addr(subnet.netmask),
        .vhost = to_in_addr(subnet.address),
        .vdhcp_start = to_in_addr(subnet.first_lease),
        .vnameserver = to_in_addr(alone ? subnet.address : subnet.address + 1),
        .if_mtu = subnet.mtu,
        .disable_dns = subnet.reach != Subnet::Reach::Internet,
        .disable_dhcp = subnet.first_lease == 0,
    };
    // libslirp keeps the pointer to the callbacks, hence their static storage, and passes `this`
    // back to them as `self`.
    slirp_ = slirp_new(&config, &kCallbacks, this);
    // With a device address of 0 nothing is forwarded yet; the first ARP frame with a sender
    // address does it.
    forward_to(subnet.device);
}

void SlirpSide::link_down() {
    // The member is already null when the cleanup begins, so a frame that arrives meanwhile is
    // dropped by `from_device`. Only libslirp's duplicates are closed; the listeners go on
    // queueing clients.
    if (slirp_) slirp_cleanup(std::exchange(slirp_, nullptr));
    // Makes the next `forward_to` add its forwards without first removing any from an instance
    // that has none.
    forwarding_to_ = 0;
    polled_ = false;
    relay_.clear();
    host_sockets_.clear();
}

void SlirpSide::from_device(PacketView frame) {
    if (!slirp_) return;
    const uint16_t type = big_endian(frame, kEtherTypeAt, 2);
    // An ARP probe has 0 as its sender address, which `forward_to` ignores.
    if (type == kEtherTypeArp) forward_to(big_endian(frame, kArpSenderAt, 4));
    if (type == kEtherTypeIpv4 && !reachable(big_endian(frame, kIpDestinationAt, 4))) return;
    relay_.from_device(frame, clock_.now());
    slirp_input(slirp_, frame.data(), static_cast<int>(frame.size()));
}

bool SlirpSide::reachable(Ipv4 destination) const {
    // Broadcast has to pass whatever the reach, since a DHCP client without a lease sends to it.
    if (destination == subnet_.address || destination == INADDR_BROADCAST) return true;
    return subnet_.reach == Subnet::Reach::Internet && !IN_MULTICAST(destination);
}

// libslirp insists on opening its own listening sockets, which would die with it and hold only one
// waiting client. So each is opened on any port and then replaced by a duplicate of ours.
void SlirpSide::forward_to(Ipv4 device) {
    if (device == 0 || device == forwarding_to_) return;
    const in_addr loopback = to_in_addr(INADDR_LOOPBACK);
    for (const auto& [listener, on_device] : forwards_) {
        // libslirp looks a forward up by its socket's local port, which is the listener's since
        // the duplicate took its place.
        if (forwarding_to_) slirp_remove_hostfwd(slirp_, false, loopback, listener.port());

        // The new socket's number is found by comparing the lists before and after the call.
        const std::vector<int> before = slirp_descriptors();
        slirp_add_hostfwd(slirp_, false, loopback, 0, to_in_addr(device), on_device);
        std::vector<int> added = slirp_descriptors();
        std::erase_if(added, [&](int known) { return std::ranges::count(before, known) > 0; });
        // `dup3` closes libslirp's own socket and puts the listener under the same number, so
        // libslirp accepts from the listener's backlog without noticing. Anything but one added
        // descriptor would leave the target unclear.
        if (added.size() != 1 || dup3(listener.descriptor(), added[0], O_CLOEXEC) < 0) {
            refuse("cannot forward port %u: %m", listener.port());
        }
    }
    forwarding_to_ = device;
    polled_ = false;
}

// Uses the fill only to list the sockets. It also replaces their poll indices with -1, so
// `dispatch` must not run on them until `prepare` has filled them again.
std::vector<int> SlirpSide::slirp_descriptors() {
    std::vector<int> descriptors;
    uint32_t timeout_ms = 0;
    const auto note = [](int descriptor, int, void* list) {
        static_cast<std::vector<int>*>(list)->push_back(descriptor);
        return -1;
    };
    slirp_pollfds_fill(slirp_, &timeout_ms, note, &descriptors);
    return descriptors;
}

void SlirpSide::prepare(Poller& poller) {
    if (!slirp_) return;
    // Not heeded: a running clock has the sockets polled every few milliseconds anyway.
    uint32_t timeout_ms = UINT32_MAX;
    watched_.clear();
    Watching watching{poller, watched_};
    slirp_pollfds_fill(slirp_, &timeout_ms, watch_descriptor, &watching);
    polled_ = true;

    // libslirp stops reading a host socket while the device's window is closed, and so misses its
    // reset; with no events asked for, poll still tells of it.
    for (int descriptor : watched_) learn(descriptor);
    for (auto& [descriptor, socket] : host_sockets_) {
        // -1 marks a socket with nothing to watch, and `pass_on_resets` reads it as no events.
        socket.index = socket.forwarded ? poller.watch(descriptor, 0) : -1;
    }
}

void SlirpSide::learn(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return;
    const auto known = host_sockets_.find(descriptor);
    // Descriptor numbers are reused after a close; a different inode shows that this one now
    // belongs to another socket.
    if (known != host_sockets_.end() && known->second.inode == status.st_ino) return;

    HostSocket socket{status.st_ino, false, 0, 0};
    const uint16_t local_port = port_of(descriptor, false);
    const uint16_t far_port = port_of(descriptor, true);
    // With a listener on 8080 forwarded to 80, a client on port 51000 gives local port 8080 and
    // far port 51000, so the relay is later asked to reset device port 80 and far port 51000.
    for (const auto& [listener, on_device] : forwards_) {
        if (far_port != 0 && local_port == listener.port())
            socket = {status.st_ino, true, on_device, far_port};
    }
    host_sockets_.insert_or_assign(descriptor, socket);
}

void SlirpSide::pass_on_resets(const Poller& poller) {
    for (auto it = host_sockets_.begin(); it != host_sockets_.end();) {
        HostSocket& socket = it->second;
        const short events = socket.index >= 0 ? poller.events(socket.index) : 0;
        // The descriptor has been closed since it was learnt, so its entry goes.
        if (events & POLLNVAL) {
            it = host_sockets_.erase(it);
            continue;
        }
        if (events & (POLLERR | POLLHUP)) {
            relay_.reset(socket.device_port, socket.far_port, clock_.now());
            // Reports each reset once. The entry stays, so `learn` still knows the inode and does
            // not mark the socket as forwarded again.
            socket.forwarded = false;
        }
        ++it;
    }
}

void SlirpSide::dispatch(const Poller& poller) {
    // Skips a dispatch without a matching `prepare`, which also covers a link that is down.
    if (!std::exchange(polled_, false)) return;
    pass_on_resets(poller);
    // The cast only satisfies the `void*` parameter; `events_of` just reads from the poller.
    slirp_pollfds_poll(slirp_, false, events_of, const_cast<Poller*>(&poller));
}

}  // namespace sim
