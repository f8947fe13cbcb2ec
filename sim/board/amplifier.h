#pragma once

#include "sim/chip/sai.h"

namespace sim {

/// The NS4168 amplifier, and a recording of its speaker. It plays samples as they are, unfiltered.
class Amplifier {
public:
    Amplifier(Machine& machine, Sai& sai, Pin& control);

    bool on() const { return on_; }

    /// The number of rising edges with which it was last switched on.
    unsigned mode() const { return mode_; }

    /// Up to a minute of what it has played, without the times when it was off or had no clock.
    const std::deque<int16_t>& recording();
    void clear_recording();

    /// How many samples it has played since the simulator started.
    uint64_t samples_played();

    uint32_t sample_rate() const { return sample_rate_; }

private:
    void on_control(bool high);
    void play(std::span<const int16_t> samples, uint32_t rate);

    const Clock& clock_;
    Sai& sai_;
    bool on_ = false;
    unsigned mode_ = 0;
    Time low_since_{};
    uint32_t sample_rate_ = 44'100;
    uint64_t samples_played_ = 0;
    std::deque<int16_t> recording_;
};

}  // namespace sim
