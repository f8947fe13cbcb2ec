/// What lies at the other end of one of the device's network links, and trades Ethernet frames with
/// it: an IP stack of the simulator's own with ports forwarded from 127.0.0.1, or a TAP device.
#pragma once

#include <memory>

#include "sim/machine.h"
#include "sim/outside/packet.h"

namespace sim {

struct ForwardedPort {
    const char* name;  ///< In ports.json.
    uint16_t usual;    ///< On 127.0.0.1.
    uint16_t on_device;
};

struct Subnet {
    enum class Reach {
        Nothing,   ///< The device can only answer forwarded connections.
        Loopback,  ///< `address` leads to the host's 127.0.0.1.
        Internet,  ///< It is also a router, and the address after it a name server.
    };

    Ipv4 address;  ///< The far side's own, from which forwarded connections come.
    Ipv4 netmask;
    Reach reach = Reach::Nothing;
    Ipv4 first_lease = 0;  ///< Of its DHCP server; 0 for no server.
    Ipv4 device = 0;       ///< Where ports are forwarded to, until the device's ARP says otherwise.
    size_t mtu = 1500;
};

class FarSide {
public:
    /// The TAP device of that name or, if it is empty, the simulator's stack. That listens on
    /// `ports` for good; while the link is down, clients wait in the backlog.
    static std::unique_ptr<FarSide> make(Machine& machine, const std::string& tap,
                                         std::span<const ForwardedPort> ports);
    virtual ~FarSide() = default;

    /// Starts afresh. A TAP device ignores `subnet`: whoever owns it configures it.
    virtual void link_up(const Subnet& subnet) = 0;

    /// Closes all connections. No frame passes until the next `link_up`.
    virtual void link_down() = 0;

    virtual void from_device(PacketView frame) = 0;

    /// Also from within `from_device`. Listeners queue the frame and call nothing back.
    Signal<PacketView> to_device;
};

}  // namespace sim
