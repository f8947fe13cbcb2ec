#pragma once

#include "sim/outside/far_side.h"

namespace sim {

/// A TAP device, which is made if it does not exist. It stays as it is when the link goes down.
class TapSide final : public FarSide, PollSource {
public:
    TapSide(Poller& poller, const std::string& name);
    ~TapSide() override;

    void link_up(const Subnet&) override { up_ = true; }
    void link_down() override { up_ = false; }
    void from_device(PacketView frame) override;

private:
    void prepare(Poller& poller) override { index_ = poller.watch(descriptor_, POLLIN); }
    void dispatch(const Poller& poller) override;

    int descriptor_;
    int index_ = 0;
    bool up_ = false;
};

}  // namespace sim
