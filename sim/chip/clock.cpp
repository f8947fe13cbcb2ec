/*
 * Keeps the running timers sorted with the next one at the back, and fires them by moving the time
 * to each one's due moment.
 */
#include "sim/chip/clock.h"

#include <algorithm>
#include <cerrno>

namespace sim {

void Clock::insert(Timer& timer) {
    auto place = timers_.end();
    while (place != timers_.begin() && place[-1]->due_ <= timer.due_) --place;
    // Equal due times are passed over too, so the newcomer lands in front of them and fires after
    // them.
    timers_.insert(place, &timer);
    next_event_ = timers_.back()->due_;
}

void Clock::remove(Timer& timer) {
    timers_.erase(std::find(timers_.rbegin(), timers_.rend(), &timer).base() - 1);
    next_event_ = timers_.empty() ? kNever : timers_.back()->due_;
    timer.due_ = kNever;
}

void Clock::fire_next() {
    Timer& timer = *timers_.back();
    now_ = timer.due_;
    remove(timer);
    // Rearmed before the callback runs, so that the callback can stop or restart its own timer.
    if (timer.period_ != Time::zero()) {
        timer.due_ = now_ + timer.period_;
        insert(timer);
    }
    // A model may run in the middle of a firmware task, which must not see its system calls.
    const int error_number = errno;
    timer.callback_();
    errno = error_number;
}

void Timer::start_at(Time due) {
    stop();
    // A moment already past becomes now, so time never runs backwards.
    due_ = std::max(due, clock_.now());
    period_ = {};
    clock_.insert(*this);
}

void Timer::start_periodic(Time period) {
    start(period);
    // Set last, because start() clears it.
    period_ = period;
}

void Timer::stop() {
    if (running()) clock_.remove(*this);
}

}  // namespace sim
