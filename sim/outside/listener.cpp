#include "sim/outside/listener.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/fail.h"

namespace sim {
namespace {

// No more than a device's own listener holds: a computer's clients wait in connect() for the
// device, and one with a deeper queue here would take their calls faster than the device does.
constexpr int kBacklog = 32;

}  // namespace

Listener::Listener(uint16_t port)
    : descriptor_(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    // Accepted sockets inherit the second option.
    const int on = 1;
    setsockopt(descriptor_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}, {}};
    if (bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(descriptor_, kBacklog) != 0) {
        refuse("cannot listen on port %u: %m; --any-ports takes free ones", port);
    }
}

Listener::~Listener() {
    close(descriptor_);
}

uint16_t Listener::port() const {
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

}  // namespace sim
