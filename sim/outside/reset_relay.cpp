/*
 * Remembers the TCP connections on which the device has sent an ACK, so that a reset can be built
 * with the addresses and sequence number that the device expects. `reset` marks a flow and sends
 * at once if the device has been heard; otherwise `from_device` sends when the first ACK arrives.
 * A marked flow is answered with another reset at each further ACK, until the device's own RST
 * removes it or a new connection replaces it. `send` must be set before either method is used.
 */
#include "sim/outside/reset_relay.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

constexpr size_t kIpAt = kEthernetHeaderSize;
constexpr uint8_t kProtocolTcp = 6;
constexpr size_t kMostFlows = 1024;
constexpr Time kForgotten = std::chrono::minutes(4);

// An odd last byte is padded with zero, since `big_endian` reads 0 past the end. Carries are
// folded back in: 0x12345 becomes 0x2346, and its complement 0xDCB9 is returned.
uint16_t checksum(PacketView bytes, uint32_t sum = 0) {
    for (size_t i = 0; i < bytes.size(); i += 2) sum += big_endian(bytes, i, 2);
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

void put_big_endian(Packet& packet, size_t at, uint32_t value, size_t size) {
    while (size--) packet[at++] = static_cast<uint8_t>(value >> 8 * size);
}

}  // namespace

void ResetRelay::from_device(PacketView frame, Time now) {
    const std::optional<TcpSegment> segment = tcp_segment(frame);
    if (!segment) return;
    // The device is the source here, so the key is device port, then far port, as in `reset`.
    const auto key = std::pair(segment->source, segment->destination);
    const uint8_t flags = segment->flags;
    if (flags & kTcpRst) {
        flows_.erase(key);
        return;
    }
    // Without ACK the acknowledgement number means nothing, so there would be no sequence number
    // to reset with.
    if (!(flags & kTcpAck)) return;

    // Not a hard limit: flows heard from within the last four minutes stay, however many there
    // are.
    if (flows_.size() >= kMostFlows) {
        std::erase_if(flows_,
                      [&](const auto& entry) { return now - entry.second.seen > kForgotten; });
    }
    Flow& flow = flows_[key];
    // A new connection from a port that an old one had: only a reset asked for before the device
    // answered is for it.
    if ((flags & kTcpSyn) && flow.answered) flow = {};
    flow.answered = true;
    std::memcpy(flow.device_mac, &frame[6], 6);
    std::memcpy(flow.far_mac, &frame[0], 6);
    flow.device = big_endian(frame, kIpAt + 12, 4);
    flow.far = big_endian(frame, kIpAt + 16, 4);
    flow.acknowledged = segment->acknowledged;
    flow.closing = flow.closing || (flags & kTcpFin);
    flow.seen = now;
    // The device had not yet taken in all that was under way when it was reset, so it ignored
    // the reset; what it acknowledges now is where the next one has to start.
    if (flow.resetting) send_reset(key.first, key.second, flow);
}

void ResetRelay::reset(uint16_t device_port, uint16_t far_port, Time now) {
    // A client that was gone before libslirp took it from the backlog: the device has not yet
    // answered, and is reset once it does.
    const auto [found, is_new] = flows_.try_emplace({device_port, far_port});
    Flow& flow = found->second;
    // The device has sent its FIN, so it is left to finish closing.
    if (flow.closing) return;
    flow.resetting = true;
    // No addresses or acknowledgement are known yet. The time is set so that pruning does not take
    // the waiting mark for an ancient flow.
    if (is_new) {
        flow.seen = now;
        return;
    }
    send_reset(device_port, far_port, flow);
}

// Sent in the far end's name. The number that the device last acknowledged is the one it expects
// next, which puts the reset at the start of its window.
void ResetRelay::send_reset(uint16_t device_port, uint16_t far_port, const Flow& flow) {
    send(tcp_reset({flow.far_mac, flow.far, far_port}, {flow.device_mac, flow.device, device_port},
                   flow.acknowledged));
}

Packet tcp_reset(const TcpEnd& from, const TcpEnd& to, uint32_t sequence,
                 std::optional<uint32_t> acknowledged) {
    constexpr size_t kTcpAt = kIpAt + 20;
    // The vector starts zeroed, so both checksum fields count as 0 while their sums are taken.
    // Each checksum has to come after the fields it covers.
    Packet frame(kTcpAt + 20);
    std::memcpy(&frame[0], to.mac, 6);
    std::memcpy(&frame[6], from.mac, 6);
    put_big_endian(frame, kEtherTypeAt, kEtherTypeIpv4, 2);

    frame[kIpAt] = 0x45;
    // The IP length: 20 bytes of IP header and 20 of TCP, with no payload.
    put_big_endian(frame, kIpAt + 2, 40, 2);
    frame[kIpAt + 8] = 64;
    frame[kIpAt + 9] = kProtocolTcp;
    put_big_endian(frame, kIpAt + 12, from.address, 4);
    put_big_endian(frame, kIpAt + 16, to.address, 4);
    put_big_endian(frame, kIpAt + 10, checksum(PacketView(frame).subspan(kIpAt, 20)), 2);

    put_big_endian(frame, kTcpAt, from.port, 2);
    put_big_endian(frame, kTcpAt + 2, to.port, 2);
    put_big_endian(frame, kTcpAt + 4, sequence, 4);
    put_big_endian(frame, kTcpAt + 8, acknowledged.value_or(0), 4);
    frame[kTcpAt + 12] = 5 << 4;
    frame[kTcpAt + 13] = acknowledged ? kTcpRst | kTcpAck : kTcpRst;
    // TCP's checksum also covers the addresses, the protocol and the TCP length, which are added
    // here as 16-bit words.
    const uint32_t pseudo_header = (from.address >> 16) + (from.address & 0xffff) +
                                   (to.address >> 16) + (to.address & 0xffff) + kProtocolTcp + 20;
    put_big_endian(frame, kTcpAt + 16, checksum(PacketView(frame).subspan(kTcpAt), pseudo_header),
                   2);
    return frame;
}

std::optional<TcpSegment> tcp_segment(PacketView frame) {
    if (big_endian(frame, kEtherTypeAt, 2) != kEtherTypeIpv4 || frame.size() < kIpAt + 20 ||
        frame[kIpAt + 9] != kProtocolTcp) {
        return std::nullopt;
    }
    // The low four bits count 32-bit words: a value of 6 means 24 bytes, so TCP starts at 14 + 24
    // = 38. The size is checked again because options move the header.
    const size_t tcp_at = kIpAt + (frame[kIpAt] & 0x0f) * 4u;
    if (frame.size() < tcp_at + 20) return std::nullopt;
    return TcpSegment{
        .source = static_cast<uint16_t>(big_endian(frame, tcp_at, 2)),
        .destination = static_cast<uint16_t>(big_endian(frame, tcp_at + 2, 2)),
        .sequence = big_endian(frame, tcp_at + 4, 4),
        .acknowledged = big_endian(frame, tcp_at + 8, 4),
        .flags = frame[tcp_at + 13],
    };
}

}  // namespace sim
