// The little of lwIP's addresses that the web server's connections use, for a build on the host's
// own sockets, whose definitions lwIP's would clash with.
#pragma once

#include <arpa/inet.h>

#include <cstdint>

struct ip_addr_t {
    uint32_t addr;  ///< In network order.
};

inline bool ip4_addr_isloopback(const ip_addr_t* address) {
    return (ntohl(address->addr) >> 24) == 127;
}
