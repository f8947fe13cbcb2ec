#include "sim/runner.h"

#include <algorithm>

namespace sim {
namespace {

/// The most device time that passes between two looks at the sockets and at `stop`.
constexpr Time kSlice = 2ms;

/// At full speed the sockets get a look only this often, in wall time.
constexpr Time kHurriedPollInterval = 250us;

/// A host that is further behind than this gives the time up.
constexpr Time kLongestLag = 500ms;

/// Sleeping for less than this would take much longer than asked.
constexpr Time kShortestSleep = 150us;

/// Without traffic nobody sees the ticks coming in batches, and fewer wake-ups cost less.
constexpr Time kQuietAfter = 50ms;
constexpr Time kQuietSleep = 8ms;

constexpr Time kPausedSleep = 100ms;

Time wall_time() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

}  // namespace

void Runner::run() {
    set_pace(pace_);
    while (!stopping_) {
        if (pace_ == Pace::FullSpeed || reached_ < hurry_until_) {
            hurry();
        } else if (pace_ == Pace::RealTime) {
            follow_wall_clock();
        } else {
            run_until(reached_);
            machine_.poller.poll(kPausedSleep);
        }
    }
}

void Runner::set_pace(Pace pace) {
    pace_ = pace;
    wall_offset_ = wall_time() - machine_.clock.now();
    machine_.core.interrupt_run();
}

void Runner::advance(Time span, std::function<void()> done) {
    hurry_until_ = std::max(hurry_until_, reached_ + span);
    waiting_.emplace(reached_ + span, std::move(done));
}

void Runner::after(Time span, std::function<void()> done) {
    if (pace_ == Pace::Paused) return advance(span, std::move(done));
    waiting_.emplace(reached_ + span, std::move(done));
}

void Runner::run_until(Time limit) {
    if (!waiting_.empty()) limit = std::min(limit, waiting_.begin()->first);
    machine_.run_until(limit);
    reached_ = std::max(reached_, std::min(limit, machine_.clock.now()));
    while (!waiting_.empty() && waiting_.begin()->first <= reached_) {
        waiting_.extract(waiting_.begin()).mapped()();
    }
}

void Runner::hurry() {
    run_until(reached_ + kSlice);
    const Time now = wall_time();
    wall_offset_ = now - reached_;
    if (now - last_poll_ < kHurriedPollInterval) return;
    last_poll_ = now;
    machine_.poller.poll(0ns);
}

void Runner::follow_wall_clock() {
    const Time now = wall_time();
    wall_offset_ = std::max(wall_offset_, now - reached_ - kLongestLag);
    const bool quiet = now - last_traffic_ > kQuietAfter;
    run_until(std::min(now - wall_offset_, reached_ + (quiet ? 2 * kQuietSleep : kSlice)));

    Time sleep{};
    if (machine_.core.state() != Core::State::Running) {
        const Time next = std::min(machine_.clock.next_event(), reached_ + kQuietSleep);
        sleep = (quiet ? reached_ + kQuietSleep : next) - (wall_time() - wall_offset_);
    }
    if (machine_.poller.poll(sleep < kShortestSleep ? 0ns : sleep)) last_traffic_ = wall_time();
}

}  // namespace sim
