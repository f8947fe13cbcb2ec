/// The simulator's main loop: ties device time to wall time and serves the sockets in between.
#pragma once

#include <atomic>

#include "sim/machine.h"

namespace sim {

class Runner {
public:
    enum class Pace { Paused, RealTime, FullSpeed };

    Runner(Machine& machine, Pace pace) : machine_(machine), pace_(pace) {}

    /// Returns after `stop`.
    void run();

    /// Also from a signal handler.
    void stop() { stopping_ = true; }

    Pace pace() const { return pace_; }
    void set_pace(Pace pace);

    /// Runs `span` of device time at full speed, whatever the pace, and then calls `done`.
    void advance(Time span, std::function<void()> done);

    /// Calls `done` after `span` of device time. A paused clock is advanced for it.
    void after(Time span, std::function<void()> done);

private:
    void follow_wall_clock();
    void hurry();
    void run_until(Time limit);

    Machine& machine_;
    Pace pace_;
    std::atomic<bool> stopping_ = false;

    Time reached_{};      ///< The clock, less what the core ran over its last limit.
    Time hurry_until_{};  ///< The end of the latest advance.
    std::multimap<Time, std::function<void()>> waiting_;

    Time wall_offset_{};  ///< Wall time less device time.
    Time last_poll_{};
    Time last_traffic_{};
};

}  // namespace sim
