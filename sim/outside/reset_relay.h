#pragma once

#include <map>
#include <optional>

#include "sim/chip/clock.h"
#include "sim/outside/packet.h"

namespace sim {

inline constexpr uint8_t kTcpFin = 0x01, kTcpSyn = 0x02, kTcpRst = 0x04, kTcpAck = 0x10;

struct TcpEnd {
    const uint8_t* mac;
    Ipv4 address;
    uint16_t port;
};

struct TcpSegment {
    uint16_t source;
    uint16_t destination;
    uint32_t sequence;
    uint32_t acknowledged;
    uint8_t flags;
};

/// The TCP header of an Ethernet frame, if it carries one.
std::optional<TcpSegment> tcp_segment(PacketView frame);

/// An Ethernet frame with a TCP reset, with the ACK flag if `acknowledged` is given.
Packet tcp_reset(const TcpEnd& from, const TcpEnd& to, uint32_t sequence,
                 std::optional<uint32_t> acknowledged = std::nullopt);

/// Stands in for the computer's TCP when a forwarded connection's client is reset: libslirp only
/// learns of that once it has passed on all the client had sent, which a device that reads slowly
/// may take minutes to take in, so this resets the device's end at once, as a real peer would.
class ResetRelay {
public:
    /// Notes a frame on its way from the device, and answers it with a reset if its connection is
    /// to be reset.
    void from_device(PacketView frame, Time now);

    /// Resets the device's connection from `far_port` to `device_port` unless the device has
    /// closed it; one that the device has not yet answered is reset once it does.
    void reset(uint16_t device_port, uint16_t far_port, Time now);

    void clear() { flows_.clear(); }

    /// Takes each reset, as an Ethernet frame for the device.
    std::function<void(PacketView)> send;

private:
    struct Flow {
        uint8_t device_mac[6];
        uint8_t far_mac[6];
        Ipv4 device;
        Ipv4 far;
        uint32_t acknowledged;  ///< The device's next expected sequence number, as it last said.
        bool closing = false;   ///< The device has sent FIN or RST.
        bool resetting = false;
        bool answered = false;  ///< The device has sent on it.
        Time seen{};
    };

    void send_reset(uint16_t device_port, uint16_t far_port, const Flow& flow);

    std::map<std::pair<uint16_t, uint16_t>, Flow> flows_;
};

}  // namespace sim
