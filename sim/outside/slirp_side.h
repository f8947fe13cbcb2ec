#pragma once

#include <deque>

#include "sim/outside/far_side.h"
#include "sim/outside/listener.h"

struct Slirp;

namespace sim {

/// libslirp as the far side. Its timers follow the device's clock.
class SlirpSide final : public FarSide, PollSource {
public:
    SlirpSide(Machine& machine, std::span<const ForwardedPort> ports);
    ~SlirpSide() override { link_down(); }

    void link_up(const Subnet& subnet) override;
    void link_down() override;
    void from_device(PacketView frame) override;

private:
    struct Forward {
        Listener listener;
        uint16_t on_device;

        Forward(uint16_t port, uint16_t on_device) : listener(port), on_device(on_device) {}
    };

    void prepare(Poller& poller) override;
    void dispatch(const Poller& poller) override;

    bool reachable(Ipv4 destination) const;
    void forward_to(Ipv4 device);
    std::vector<int> slirp_descriptors();

    Clock& clock_;
    std::deque<Forward> forwards_;
    Subnet subnet_{};
    Ipv4 forwarding_to_ = 0;
    Slirp* slirp_ = nullptr;
    bool polled_ = false;  ///< Whether the poller's results are about slirp's present sockets.
};

}  // namespace sim
