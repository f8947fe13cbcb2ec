#include <algorithm>
#include <utility>

#include "lib/daxo/core/event_loop_internal.h"
#include "lib/daxo/core/kernel.h"

using Request = DaxoEventLoopTimer::Request;

namespace daxo {

void LoopSchedule::request(Timer& timer, Request request) {
    daxo_check(timer.request != Request::Free);
    timer.request = request;
    requests_.remove(timer);
    requests_.push_back(timer);
}

void LoopSchedule::apply_requests() {
    const uint32_t now = daxo_get_tick();
    while (Timer* timer = requests_.pop_front()) {
        active_.remove(*timer);
        switch (std::exchange(timer->request, Request::None)) {
        case Request::Start:
            timer->active = true;
            timer->interval = timer->next_interval;
            timer->start_time = now;
            insert(*timer, now);
            break;
        case Request::Stop: timer->active = false; break;
        case Request::Free: delete timer; break;
        case Request::None: daxo_crash();
        }
    }
}

void LoopSchedule::insert(Timer& timer, uint32_t now) {
    const uint32_t remaining = timer.remaining(now);
    Timer* position = active_.back();
    while (position && position->remaining(now) > remaining) {
        position = position->active_link.previous;
    }
    active_.insert_after(position, timer);
}

void LoopSchedule::set_tick(uint32_t interval, DaxoEventLoopTickCallback callback, void* context) {
    daxo_check(!callback || interval > 0);
    tick_interval_ = interval;
    tick_callback_ = callback;
    tick_context_ = context;
    restart_tick();
}

void LoopSchedule::restart_tick() {
    tick_start_ = daxo_get_tick();
}

uint32_t LoopSchedule::wait_time() const {
    const Timer* first = active_.front();
    return std::min(first ? first->remaining(daxo_get_tick()) : DaxoWaitForever,
                    tick_callback_ ? time_left(tick_start_, tick_interval_) : DaxoWaitForever);
}

void LoopSchedule::fire_one() {
    if (fire_timer() || !tick_callback_ || time_left(tick_start_, tick_interval_) > 0) return;
    tick_start_ += tick_interval_;
    tick_callback_(tick_context_);
}

bool LoopSchedule::fire_timer() {
    // A request made since the timer became due counts instead of its old deadline.
    Timer* timer = active_.front();
    if (!timer || timer->request != Request::None) return false;
    const uint32_t now = daxo_get_tick();
    if (timer->remaining(now) > 0) return false;

    active_.remove(*timer);
    if (timer->periodic) {
        const uint32_t overshoot =
            (now - timer->start_time) % std::max<uint32_t>(timer->interval, 1);
        timer->start_time = now - overshoot;
        insert(*timer, now);
    } else {
        timer->active = false;
    }
    timer->callback(timer->context);
    return true;
}

}  // namespace daxo

namespace {

void submit(DaxoEventLoopTimer* timer, Request request) {
    daxo_check(timer);
    DaxoEventLoop& loop = DaxoEventLoop::owned(timer->owner);
    loop.schedule.request(*timer, request);
    loop.raise(DaxoEventLoopFlagTimer);
}

}  // namespace

DaxoEventLoopTimer* daxo_event_loop_timer_alloc(DaxoEventLoop* loop,
                                                DaxoEventLoopTimerCallback callback,
                                                DaxoEventLoopTimerType type, void* context) {
    daxo_check(callback && type <= DaxoEventLoopTimerTypePeriodic);
    return new DaxoEventLoopTimer{
        .owner = &DaxoEventLoop::owned(loop),
        .callback = callback,
        .context = context,
        .periodic = type == DaxoEventLoopTimerTypePeriodic,
    };
}

void daxo_event_loop_timer_free(DaxoEventLoopTimer* timer) {
    submit(timer, Request::Free);
}

void daxo_event_loop_timer_start(DaxoEventLoopTimer* timer, uint32_t interval) {
    submit(timer, Request::Start);
    timer->next_interval = interval;
}

void daxo_event_loop_timer_restart(DaxoEventLoopTimer* timer) {
    daxo_event_loop_timer_start(timer, daxo_event_loop_timer_get_interval(timer));
}

void daxo_event_loop_timer_stop(DaxoEventLoopTimer* timer) {
    submit(timer, Request::Stop);
}

uint32_t daxo_event_loop_timer_get_remaining_time(const DaxoEventLoopTimer* timer) {
    daxo_check(timer);
    return timer->remaining(daxo_get_tick());
}

uint32_t daxo_event_loop_timer_get_interval(const DaxoEventLoopTimer* timer) {
    daxo_check(timer);
    return timer->interval;
}

bool daxo_event_loop_timer_is_running(const DaxoEventLoopTimer* timer) {
    daxo_check(timer);
    return timer->active;
}

void daxo_event_loop_tick_set(DaxoEventLoop* loop, uint32_t interval,
                              DaxoEventLoopTickCallback callback, void* context) {
    DaxoEventLoop::owned(loop).schedule.set_tick(interval, callback, context);
}
