// A connection's first sequence number is the time in steps of 4 us plus a keyed hash of its
// addresses and ports, so that it grows for a peer's later connection on the same ports, as TCP
// needs, and cannot be guessed by anyone who does not hold the key: a counter that steps by the
// timer's ticks, as lwIP's own is, lets a peer that sees one connection forge segments of another.
// The key is drawn from the hardware generator on the first connection after a boot.
#include "targets/k21/lwip/initial_sequence.h"

#include <lwip/ip_addr.h>
#include <lwip/sys.h>

#include <array>
#include <bit>
#include <cstring>

#include "targets/k21/daxo_hal/daxo_hal_random.h"

namespace {

uint64_t read_le64(const uint8_t* bytes) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

struct SipState {
    uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13) ^ v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16) ^ v2;
        v0 += v3;
        v3 = std::rotl(v3, 21) ^ v0;
        v2 += v1;
        v1 = std::rotl(v1, 17) ^ v2;
        v2 = std::rotl(v2, 32);
    }

    void absorb(uint64_t word) {
        v3 ^= word;
        round();
        round();
        v0 ^= word;
    }
};

std::array<uint8_t, 16> key;
bool keyed = false;

}  // namespace

uint64_t lwip_glue_siphash(const uint8_t key_bytes[16], const uint8_t* data, size_t size) {
    const uint64_t k0 = read_le64(key_bytes);
    const uint64_t k1 = read_le64(key_bytes + 8);
    SipState state{k0 ^ 0x736f6d6570736575, k1 ^ 0x646f72616e646f6d, k0 ^ 0x6c7967656e657261,
                   k1 ^ 0x7465646279746573};
    size_t done = 0;
    for (; done + 8 <= size; done += 8) state.absorb(read_le64(data + done));
    uint8_t last[8] = {};
    memcpy(last, data + done, size - done);
    last[7] = uint8_t(size);
    state.absorb(read_le64(last));
    state.v2 ^= 0xff;
    for (int i = 0; i < 4; ++i) state.round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

uint32_t lwip_glue_tcp_isn(const ip4_addr* local_ip, uint16_t local_port, const ip4_addr* remote_ip,
                           uint16_t remote_port) {
    if (!keyed) {
        daxo_hal_random_fill_buf(key.data(), key.size());
        keyed = true;
    }
    uint8_t connection[12];
    memcpy(connection, &local_ip->addr, 4);
    memcpy(connection + 4, &remote_ip->addr, 4);
    memcpy(connection + 8, &local_port, 2);
    memcpy(connection + 10, &remote_port, 2);
    constexpr uint32_t kStepsOf4usPerMs = 250;
    return sys_now() * kStepsOf4usPerMs +
           uint32_t(lwip_glue_siphash(key.data(), connection, sizeof(connection)));
}
