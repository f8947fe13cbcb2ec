/*
 * Gets an address from the device's DHCP server by building and reading whole Ethernet frames.
 * `discover` broadcasts the first message; `from_device` answers an offer with a request and hands
 * the acknowledged lease to `bound`. Replies count only while `retry_` runs and if they carry the
 * current `transaction_`, which `discover` raises, so an answer to an earlier attempt is ignored.
 */
#include "sim/outside/dhcp_client.h"

#include <map>

namespace sim {
namespace {

constexpr Time kRetryAfter = 1s;

constexpr uint8_t kUdp = 17;
constexpr uint16_t kServerPort = 67;
constexpr uint16_t kClientPort = 68;
constexpr uint32_t kMagicCookie = 0x63825363;

constexpr size_t kIpHeaderSize = 20;
constexpr size_t kUdpHeaderSize = 8;
constexpr size_t kUdpAt = kEthernetHeaderSize + kIpHeaderSize;
// From here on, offsets count from the start of the DHCP message, not of the frame.
constexpr size_t kTransactionAt = 4;
constexpr size_t kYourAddressAt = 16;
constexpr size_t kClientMacAt = 28;
constexpr size_t kCookieAt = 236;

enum Option : uint8_t { kNetmask = 1, kRequested = 50, kType = 53, kServer = 54, kEnd = 255 };
enum Type : uint8_t { kDiscover = 1, kOffer = 2, kRequest = 3, kAck = 5 };

/// Each option's first four bytes, as a number.
std::map<uint8_t, uint32_t> parse_options(PacketView message) {
    std::map<uint8_t, uint32_t> options;
    // An option is a code, a length and that many bytes: 53, 1, 2 at 240 stores 2 under 53 and
    // moves on to 243.
    for (size_t at = kCookieAt + 4; at + 1 < message.size() && message[at] != kEnd;
         at += 2 + message[at + 1]) {
        options[message[at]] = big_endian(message, at + 2, std::min<size_t>(message[at + 1], 4));
    }
    return options;
}

/// From 0.0.0.0 to 255.255.255.255.
Packet broadcast_ip_header(size_t payload_size) {
    constexpr size_t kChecksumAt = 10;
    Packet header = {0x45, 0};
    append_big_endian(header, kIpHeaderSize + payload_size, 2);
    append(header, Packet{0, 0, 0, 0, 64, kUdp, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255});

    uint32_t sum = 0;
    for (size_t at = 0; at < header.size(); at += 2) sum += big_endian(header, at, 2);
    // The remainder does the folding of carries that the IP checksum asks for: 0x12345 gives
    // 0x2346, the same as 0x2345 + 1. The checksum's own bytes are still zero in the sum.
    const uint16_t checksum = ~(sum % 0xFFFF);
    header[kChecksumAt] = checksum >> 8;
    header[kChecksumAt + 1] = checksum;
    return header;
}

}  // namespace

void DhcpClient::start(const Mac& mac) {
    mac_ = mac;
    discover();
}

void DhcpClient::discover() {
    ++transaction_;
    retry_.start(kRetryAfter);
    send(Packet{kType, 1, kDiscover});
}

void DhcpClient::from_device(PacketView frame) {
    if (!retry_.running() || big_endian(frame, kEtherTypeAt, 2) != kEtherTypeIpv4) return;
    if (big_endian(frame, kUdpAt, 4) != (kServerPort << 16 | kClientPort)) return;
    // A frame too short for the headers gives an empty message, not a span out of range.
    const PacketView message = frame.subspan(std::min(frame.size(), kUdpAt + kUdpHeaderSize));
    if (big_endian(message, kTransactionAt, 4) != transaction_) return;

    const Ipv4 address = big_endian(message, kYourAddressAt, 4);
    auto options = parse_options(message);
    // An option that did not come reads as 0, which matches neither type.
    if (options[kType] == kOffer) {
        Packet request = {kType, 1, kRequest, kRequested, 4};
        append_big_endian(request, address, 4);
        append(request, Packet{kServer, 4});
        append_big_endian(request, options[kServer], 4);
        send(request);
    } else if (options[kType] == kAck) {
        stop();
        // The server is the device itself, so its identifier serves as the device's address.
        bound({.address = address, .netmask = options[kNetmask], .device = options[kServer]});
    }
}

void DhcpClient::send(PacketView options) {
    Packet message = {1, 1, 6, 0};  // A request over Ethernet.
    append_big_endian(message, transaction_, 4);
    // Each `resize` fills the unused fields with zeros, so that what is appended next lands at its
    // fixed offset: the MAC at 28, the cookie at 236.
    message.resize(kClientMacAt);
    append(message, mac_);
    message.resize(kCookieAt);
    append_big_endian(message, kMagicCookie, 4);
    append(message, options);
    message.push_back(kEnd);

    const uint32_t udp_size = kUdpHeaderSize + message.size();
    Packet frame(mac_.size(), 0xFF);
    append(frame, mac_);
    append_big_endian(frame, kEtherTypeIpv4, 2);
    append(frame, broadcast_ip_header(udp_size));
    // Ports, length with the UDP header, and a checksum of 0, which over IPv4 means none. The plus
    // signs promote the ports to `int`, as the list needs a single type.
    for (uint32_t field : {+kClientPort, +kServerPort, int(udp_size), 0}) {
        append_big_endian(frame, field, 2);
    }
    append(frame, message);
    to_device(frame);
}

}  // namespace sim
