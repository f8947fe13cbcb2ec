/*
 * Chooses by TAP name alone: a non-empty one ignores the forwarded ports, and an empty one gives
 * them to the simulator's stack.
 */
#include "sim/outside/far_side.h"

#include "sim/outside/slirp_side.h"
#include "sim/outside/tap_side.h"

namespace sim {

std::unique_ptr<FarSide> FarSide::make(Machine& machine, const std::string& tap,
                                       std::span<const ForwardedPort> ports) {
    if (tap.empty()) return std::make_unique<SlirpSide>(machine, ports);
    return std::make_unique<TapSide>(machine.poller, tap);
}

}  // namespace sim
