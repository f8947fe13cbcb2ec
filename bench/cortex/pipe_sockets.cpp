/*
 * Carries socket calls over memory: a table of sockets, one pair of pipes for the single stream
 * connection, and a one-datagram slot in each socket. A stream send fills `to_peer` and a stream
 * receive empties `to_client`, while the bench's far side works the opposite ends through
 * `pipe_peer`. A datagram is copied straight into the slot of the socket bound to its port.
 * Failures set `errno` and return -1. Nothing here locks, so the two sides must take turns.
 */
#include "bench/cortex/pipe_sockets.h"

#include <lwip/sockets.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace bench {

// The waiting bytes always lie at the front of the array, so new ones go in at `size_`. A pipe
// with 6 bytes free takes 6 of 10 and returns 6; a full one returns 0.
size_t Pipe::write(std::span<const uint8_t> bytes) {
    const size_t size = std::min(bytes.size(), bytes_.size() - size_);
    std::copy_n(bytes.begin(), size, bytes_.begin() + size_);
    size_ += size;
    return size;
}

size_t Pipe::read(std::span<uint8_t> into) {
    const size_t size = std::min(into.size(), size_);
    std::copy_n(bytes_.begin(), size, into.begin());
    // Moves the rest to the front to keep that layout. The ranges may overlap, which `std::copy`
    // allows when it copies towards the start.
    std::copy(bytes_.begin() + size, bytes_.begin() + size_, bytes_.begin());
    size_ -= size;
    return size;
}

PipePeer& pipe_peer() {
    static PipePeer peer;
    return peer;
}

}  // namespace bench

namespace {

// Already in network byte order, so it goes into an address as it stands.
constexpr uint32_t kLoopback = PP_HTONL(0x7F000001);
constexpr uint16_t kFirstPort = 50000;

struct Socket {
    bool is_open = false;
    bool is_stream = false;
    bool is_connected = false;
    uint16_t port = 0;
    sockaddr_in peer{};
    /// A datagram socket's one waiting datagram: a wake-up is a word and a little.
    std::array<uint8_t, 64> datagram{};
    // Zero marks the slot as free.
    size_t datagram_size = 0;
};

// Numbered from 1, as lwIP numbers from its offset: 0 stays unused.
constinit std::array<Socket, 8> sockets;

// The one check of a socket number: null for 0, a negative, one past the table or a closed one.
// With 0 unused, seven sockets can be open at once.
Socket* find(int s) {
    if (s <= 0 || size_t(s) >= sockets.size() || !sockets[s].is_open) return nullptr;
    return &sockets[s];
}

Socket* by_port(uint16_t port) {
    for (Socket& each : sockets) {
        if (each.is_open && !each.is_stream && each.port == port) return &each;
    }
    return nullptr;
}

int refuse(int error) {
    errno = error;
    return -1;
}

void fill(const sockaddr_in& address, sockaddr* name, socklen_t* size) {
    if (!name || !size) return;
    // Copies no more than the caller's buffer holds, then reports the full size, so that the
    // caller can tell if the address was cut.
    memcpy(name, &address, std::min<size_t>(*size, sizeof address));
    *size = sizeof address;
}

sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_len = sizeof address;
    address.sin_family = AF_INET;
    address.sin_port = PP_HTONS(port);
    address.sin_addr.s_addr = kLoopback;
    return address;
}

bool is_readable(const Socket& socket) {
    if (!socket.is_stream) return socket.datagram_size > 0;
    const bench::PipePeer& peer = bench::pipe_peer();
    // A peer that has hung up makes the socket readable, as its end of the stream.
    return socket.is_connected && (peer.to_client.size() > 0 || !peer.is_connected);
}

// A datagram socket can always be written, as what finds no room is dropped. A stream turns
// writable once connected, which tells a caller that got EINPROGRESS that the connection is made.
bool is_writable(const Socket& socket) {
    return !socket.is_stream || (socket.is_connected && !bench::pipe_peer().to_peer.is_full());
}

}  // namespace

int lwip_socket(int domain, int type, int) {
    if (domain != AF_INET) return refuse(EAFNOSUPPORT);
    const auto free = std::find_if(sockets.begin() + 1, sockets.end(),
                                   [](const Socket& each) { return !each.is_open; });
    if (free == sockets.end()) return refuse(ENFILE);
    *free = {.is_open = true, .is_stream = type == SOCK_STREAM};
    return int(free - sockets.begin());
}

int lwip_close(int s) {
    Socket* socket = find(s);
    if (!socket) return refuse(EBADF);
    // Only a connected stream hangs up the peer; closing a datagram socket leaves the connection
    // alone.
    if (socket->is_stream && socket->is_connected) bench::pipe_peer().is_connected = false;
    *socket = {};
    return 0;
}

int lwip_fcntl(int s, int, int) {
    return find(s) ? 0 : refuse(EBADF);  // every socket here is non-blocking
}

int lwip_setsockopt(int s, int, int, const void*, socklen_t) {
    return find(s) ? 0 : refuse(EBADF);
}

int lwip_bind(int s, const sockaddr*, socklen_t) {
    Socket* socket = find(s);
    if (!socket) return refuse(EBADF);
    // The address asked for is ignored. The port comes from the socket's number, 50003 for socket
    // 3, so no two open sockets share one; `lwip_getsockname` tells the caller which it got.
    socket->port = uint16_t(kFirstPort + s);
    return 0;
}

int lwip_getsockname(int s, sockaddr* name, socklen_t* size) {
    const Socket* socket = find(s);
    if (!socket) return refuse(EBADF);
    fill(loopback(socket->port), name, size);
    return 0;
}

int lwip_getpeername(int s, sockaddr* name, socklen_t* size) {
    const Socket* socket = find(s);
    if (!socket) return refuse(EBADF);
    if (!socket->is_connected) return refuse(ENOTCONN);
    fill(socket->peer, name, size);
    return 0;
}

int lwip_connect(int s, const sockaddr* name, socklen_t size) {
    Socket* socket = find(s);
    if (!socket) return refuse(EBADF);
    // For a datagram socket this is all that connecting does: the address becomes the target of
    // sends that name none.
    memcpy(&socket->peer, name, std::min<size_t>(size, sizeof socket->peer));
    if (!socket->is_stream) return 0;
    bench::PipePeer& peer = bench::pipe_peer();
    if (peer.is_connected) return refuse(ECONNREFUSED);  // the bench plays one peer
    peer.is_connected = socket->is_connected = true;
    // As on the network: the connection is made while the caller goes on.
    return refuse(EINPROGRESS);
}

int lwip_listen(int, int) {
    return refuse(EOPNOTSUPP);
}

int lwip_accept(int, sockaddr*, socklen_t*) {
    return refuse(EOPNOTSUPP);
}

ssize_t lwip_sendto(int s, const void* data, size_t size, int, const sockaddr* to, socklen_t) {
    Socket* socket = find(s);
    if (!socket) return refuse(EBADF);
    if (socket->is_stream) {
        if (!socket->is_connected || !bench::pipe_peer().is_connected) return refuse(ECONNRESET);
        const size_t sent =
            bench::pipe_peer().to_peer.write({static_cast<const uint8_t*>(data), size});
        // May be fewer bytes than asked, and the caller sends the rest later. Nothing taken means
        // a full pipe, which is reported as "try again" and not as 0.
        return sent ? ssize_t(sent) : refuse(EWOULDBLOCK);
    }
    const sockaddr_in& address = to ? *reinterpret_cast<const sockaddr_in*>(to) : socket->peer;
    // Only the port picks the target; the address itself is not looked at.
    Socket* target = by_port(PP_NTOHS(address.sin_port));
    // A datagram that finds no room is lost, as on the network.
    if (target && target->datagram_size == 0 && size <= target->datagram.size()) {
        memcpy(target->datagram.data(), data, size);
        target->datagram_size = size;
    }
    // The full size even if the datagram was dropped, since a sender does not learn of the loss.
    return ssize_t(size);
}

ssize_t lwip_send(int s, const void* data, size_t size, int flags) {
    return lwip_sendto(s, data, size, flags, nullptr, 0);
}

ssize_t lwip_recvfrom(int s, void* into, size_t size, int, sockaddr* from, socklen_t* from_size) {
    Socket* socket = find(s);
    if (!socket) return refuse(EBADF);
    if (socket->is_stream) {
        bench::PipePeer& peer = bench::pipe_peer();
        // Read before looking at the connection, so that bytes sent before a hang-up still arrive;
        // only then does 0 report the end of the stream.
        const size_t got = peer.to_client.read({static_cast<uint8_t*>(into), size});
        if (got > 0) return ssize_t(got);
        return peer.is_connected ? refuse(EWOULDBLOCK) : 0;
    }
    if (socket->datagram_size == 0) return refuse(EWOULDBLOCK);
    // Empties the slot whatever the buffer's size. Reading a datagram of 10 bytes into 4 returns
    // 4, and the other 6 are gone.
    const size_t got = std::min(size, std::exchange(socket->datagram_size, 0));
    memcpy(into, socket->datagram.data(), got);
    fill(socket->peer, from, from_size);
    return ssize_t(got);
}

ssize_t lwip_recv(int s, void* into, size_t size, int flags) {
    return lwip_recvfrom(s, into, size, flags, nullptr, nullptr);
}

// Leaves in the sets only the sockets that are ready, and clears closed ones without an error. A
// socket ready both to read and to write counts twice, as select does. The timeout is ignored, so
// 0 can come back at once.
int lwip_select(int count, fd_set* reads, fd_set* writes, fd_set* errors, timeval*) {
    int ready = 0;
    for (int s = 0; s < count; ++s) {
        const Socket* socket = find(s);
        if (reads && FD_ISSET(s, reads)) {
            if (socket && is_readable(*socket)) {
                ++ready;
            } else {
                FD_CLR(s, reads);
            }
        }
        if (writes && FD_ISSET(s, writes)) {
            if (socket && is_writable(*socket)) {
                ++ready;
            } else {
                FD_CLR(s, writes);
            }
        }
        if (errors) FD_CLR(s, errors);
    }
    return ready;
}
