#include "targets/k21/lwip/initial_sequence.h"

#include <gtest/gtest.h>
#include <lwip/ip_addr.h>
#include <lwip/sys.h>

#include <array>
#include <numeric>
#include <set>

#include "lib/daxo/daxo.h"

TEST(InitialSequence, TheHashGivesTheReferenceValue) {
    std::array<uint8_t, 16> key;
    std::iota(key.begin(), key.end(), 0);
    std::array<uint8_t, 15> message;
    std::iota(message.begin(), message.end(), 0);
    EXPECT_EQ(lwip_glue_siphash(key.data(), message.data(), message.size()), 0xa129ca6149be45e5u);
    EXPECT_EQ(lwip_glue_siphash(key.data(), message.data(), 0), 0x726fdb47dd0e0e31u);
}

namespace {

struct Connection {
    const char* local;
    uint16_t local_port;
    const char* remote;
    uint16_t remote_port;
};

/// A connection's number less the time's part, read within one tick.
uint32_t offset_of(const Connection& connection) {
    ip4_addr_t local, remote;
    ip4addr_aton(connection.local, &local);
    ip4addr_aton(connection.remote, &remote);
    for (;;) {
        const uint32_t before = sys_now();
        const uint32_t number =
            lwip_glue_tcp_isn(&local, connection.local_port, &remote, connection.remote_port);
        if (sys_now() == before) return number - before * 250;
    }
}

}  // namespace

TEST(InitialSequence, GrowsWithTheTimeAndTellsNothingOfAnotherConnection) {
    // The same connection later is the same number and 250 a millisecond more.
    const Connection first{"10.42.0.1", 80, "10.42.0.2", 50000};
    const uint32_t offset = offset_of(first);
    daxo_delay_ms(20);
    EXPECT_EQ(offset_of(first), offset);

    // A peer's own next port, another peer, the other end: each number stands far from the first
    // and from the others, where a counter's would be a step apart.
    const Connection others[] = {
        {"10.42.0.1", 80, "10.42.0.2", 50001},
        {"10.42.0.1", 80, "10.42.0.3", 50000},
        {"10.42.0.1", 49152, "192.168.1.10", 8883},
        {"10.42.0.1", 49153, "192.168.1.10", 8883},
    };
    std::set<uint32_t> offsets{offset};
    for (const Connection& other : others) {
        const uint32_t distance = offset_of(other) - offset;
        EXPECT_GT(std::min(distance, 0u - distance), 1u << 10) << other.remote_port;
        offsets.insert(offset_of(other));
    }
    EXPECT_EQ(offsets.size(), std::size(others) + 1);
}
