/// Reading and writing the numbers in frames and descriptors.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

using Packet = std::vector<uint8_t>;
using PacketView = std::span<const uint8_t>;

/// An IPv4 address in the host's byte order.
using Ipv4 = uint32_t;

constexpr Ipv4 ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return Ipv4{a} << 24 | b << 16 | c << 8 | d;
}

inline constexpr size_t kEtherTypeAt = 12;
inline constexpr size_t kEthernetHeaderSize = 14;
inline constexpr uint16_t kEtherTypeIpv4 = 0x0800;
inline constexpr uint16_t kEtherTypeArp = 0x0806;

/// The number of `size` bytes at `at`. Bytes beyond the packet's end count as 0.
inline uint32_t big_endian(PacketView packet, size_t at, size_t size) {
    uint32_t value = 0;
    for (size_t i = at; i < at + size; ++i)
        value = value << 8 | (i < packet.size() ? packet[i] : 0);
    return value;
}

inline uint32_t little_endian(PacketView packet, size_t at, size_t size) {
    return __builtin_bswap32(big_endian(packet, at, size)) >> 8 * (4 - size);
}

inline void append_big_endian(Packet& packet, uint32_t value, size_t size) {
    while (size--) packet.push_back(value >> 8 * size);
}

inline void append_little_endian(Packet& packet, uint32_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) packet.push_back(value >> 8 * i);
}

inline void append(Packet& packet, PacketView more) {
    packet.insert(packet.end(), more.begin(), more.end());
}

}  // namespace sim
