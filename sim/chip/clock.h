/// The one clock that the core and all models share.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

namespace sim {

using namespace std::chrono_literals;

/// Device time: a span, or a moment counted from the simulator's start.
using Time = std::chrono::nanoseconds;

inline constexpr Time kNever = Time::max();

/// How long `count` things take at `per_second`: bits at a baud rate, cycles of a clock.
constexpr Time duration_of(uint64_t count, uint64_t per_second) {
    return Time(static_cast<__int128>(count) * std::nano::den / per_second);
}

/// How many whole things fit in `time` at `per_second`.
constexpr uint64_t count_in(Time time, uint64_t per_second) {
    return static_cast<__int128>(time.count()) * per_second / std::nano::den;
}

class Timer;

class Clock {
public:
    Time now() const { return now_; }

    /// When the next timer is due.
    Time next_event() const { return next_event_; }

    /// Moves forward, firing each timer on the way at its own moment. Only the core calls this.
    void advance_to(Time time) {
        while (next_event_ <= time) fire_next();
        now_ = time;
    }

private:
    friend class Timer;

    void insert(Timer& timer);
    void remove(Timer& timer);
    void fire_next();

    Time now_{};
    Time next_event_ = kNever;
    std::vector<Timer*> timers_;  ///< The one due first is last.
};

/// Calls a model back at a moment of device time. Timers due together fire in the order started.
class Timer {
public:
    Timer(Clock& clock, std::function<void()> callback)
        : clock_(clock), callback_(std::move(callback)) {}
    Timer(const Timer&) = delete;
    ~Timer() { stop(); }

    void start(Time delay) { start_at(clock_.now() + delay); }
    void start_at(Time due);
    void start_periodic(Time period);
    void stop();

    bool running() const { return due_ != kNever; }
    Time due() const { return due_; }

private:
    friend class Clock;

    Clock& clock_;
    std::function<void()> callback_;
    Time due_ = kNever;
    Time period_{};
};

}  // namespace sim
