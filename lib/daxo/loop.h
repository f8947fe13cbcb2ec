/// An event loop and what wakes it. Make and destroy all of these on the loop's own thread, and
/// declare the loop first, so that it goes last.
#pragma once

#include "lib/daxo/bind.h"
#include "lib/daxo/core/event_loop.h"
#include "lib/daxo/lock.h"

namespace daxo {

class EventLoop : public Owned<DaxoEventLoop, daxo_event_loop_free> {
public:
    EventLoop() : Owned(daxo_event_loop_alloc()) {}

    /// Returns once `stop` was called or the thread was told to exit.
    void run() { daxo_event_loop_run(get()); }

    /// Any thread or interrupt.
    void stop() { daxo_event_loop_stop(get()); }
};

/// Calls its handler on the loop's thread. Starting and stopping take effect at the loop's next
/// pass.
class LoopTimer : public Owned<DaxoEventLoopTimer, daxo_event_loop_timer_free> {
public:
    LoopTimer(DaxoEventLoop* loop, Callback<void()> handler,
              DaxoEventLoopTimerType type = DaxoEventLoopTimerTypeOnce)
        : Owned(daxo_event_loop_timer_alloc(loop, handler.function, type, handler.context)) {}

    void start(Milliseconds interval) { daxo_event_loop_timer_start(get(), interval.count()); }
    void stop() { daxo_event_loop_timer_stop(get()); }
    bool is_running() const { return daxo_event_loop_timer_is_running(get()); }
};

/// "Something happened", from any thread or interrupt. Never blocks; calls of `raise` that come
/// before the handler starts make one call of it.
class Wakeup : Pinned {
public:
    Wakeup(DaxoEventLoop* loop, Callback<void()> handler);
    ~Wakeup();

    void raise() { raised_.release(); }

private:
    void on_raised(DaxoEventLoopObject*);

    DaxoEventLoop* loop_;
    Callback<void()> handler_;
    Semaphore raised_;
};

}  // namespace daxo
