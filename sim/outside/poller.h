/// The simulator's one wait for the host's sockets.
#pragma once

#include <poll.h>

#include <vector>

#include "sim/chip/clock.h"

namespace sim {

class Poller;

/// Something with descriptors. It is called between two stretches of the firmware's running.
class PollSource {
public:
    /// Calls `Poller::watch` for each descriptor that it waits for now.
    virtual void prepare(Poller& poller) = 0;
    virtual void dispatch(const Poller& poller) = 0;

protected:
    ~PollSource() = default;
};

class Poller {
public:
    void add(PollSource& source) { sources_.push_back(&source); }

    /// Returns the index for `events`.
    int watch(int descriptor, short events);
    short events(int index) const { return descriptors_[index].revents; }

    /// Waits up to `timeout` of wall time and serves the sources; true if any had something.
    bool poll(Time timeout);

private:
    std::vector<PollSource*> sources_;
    std::vector<pollfd> descriptors_;
};

}  // namespace sim
