#pragma once

#include <sys/types.h>

#include <deque>
#include <map>

#include "sim/outside/far_side.h"
#include "sim/outside/listener.h"
#include "sim/outside/reset_relay.h"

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

    /// The host's end of a connection that libslirp holds, watched even while libslirp is not.
    struct HostSocket {
        ino_t inode;
        bool forwarded;  ///< Of a forwarded port, and not yet found reset.
        uint16_t device_port;
        uint16_t far_port;
        int index = -1;
    };

    void prepare(Poller& poller) override;
    void dispatch(const Poller& poller) override;

    bool reachable(Ipv4 destination) const;
    void forward_to(Ipv4 device);
    std::vector<int> slirp_descriptors();
    void learn(int descriptor);
    void pass_on_resets(const Poller& poller);

    Clock& clock_;
    std::deque<Forward> forwards_;
    Subnet subnet_{};
    Ipv4 forwarding_to_ = 0;
    ResetRelay relay_;
    std::map<int, HostSocket> host_sockets_;  ///< By descriptor.
    std::vector<int> watched_;                ///< What libslirp watched in the last round.
    Slirp* slirp_ = nullptr;
    bool polled_ = false;  ///< Whether the poller's results are about slirp's present sockets.
};

}  // namespace sim
