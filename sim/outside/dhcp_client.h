#pragma once

#include <array>

#include "sim/outside/far_side.h"

namespace sim {

/// The computer's DHCP client. It asks until it has a lease, and never renews it.
class DhcpClient {
public:
    using Mac = std::array<uint8_t, 6>;

    explicit DhcpClient(Clock& clock) : retry_(clock, [this] { discover(); }) {}

    void start(const Mac& mac);
    void stop() { retry_.stop(); }
    void from_device(PacketView frame);

    Signal<PacketView> to_device;
    /// The lease, with the server as the device.
    Signal<const Subnet&> bound;

private:
    void discover();
    void send(PacketView options);

    Timer retry_;
    Mac mac_{};
    uint32_t transaction_ = 0;
};

}  // namespace sim
