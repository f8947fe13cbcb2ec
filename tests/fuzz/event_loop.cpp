// One event loop on one thread, for a fuzz target that runs a service's dialogue: it hands a
// subscribed stream buffer's bytes to its callback, lets the target's peer speak when nothing else
// is due, and otherwise moves the clock to the next timer or tick. A loop with nothing left that
// could ever wake it would wait for good on the device, and is a crash here.
#include "lib/daxo/core/event_loop.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/kernel.h"
#include "lib/daxo/core/stream_buffer.h"
#include "tests/fuzz/clock.h"
#include "tests/fuzz/event_loop.h"

// daxo_event_loop_run drives everything here, making at most one callback per turn and looking at
// the stop flag between turns. Bytes in the stream come first, then the peer, then the earliest
// deadline among the timers and the tick. Deadlines are absolute ticks, and the loop itself moves
// the clock only when it goes on to one of them. Timers are registered with their loop when
// allocated, and have to be freed before it.
bool (*fuzz_event_loop_peer)() = nullptr;

struct DaxoStreamBuffer {
    // The capacity. `bytes` never grows beyond it, which the subtraction in the send relies on.
    size_t size;
    std::deque<uint8_t> bytes;
};

struct DaxoEventLoopTimer {
    DaxoEventLoop* loop;
    DaxoEventLoopTimerCallback callback;
    void* context;
    DaxoEventLoopTimerType type;
    uint32_t interval = 0;
    // An absolute tick, which counts only while the timer is running.
    uint32_t due = 0;
    bool is_running = false;
};

struct DaxoEventLoop {
    bool is_stopped = false;
    // Null when nothing is subscribed; the callback and context below are used only while it is
    // set.
    DaxoStreamBuffer* stream = nullptr;
    DaxoEventLoopEventCallback stream_callback = nullptr;
    void* stream_context = nullptr;
    std::vector<DaxoEventLoopTimer*> timers;
    uint32_t tick_interval = 0;
    uint32_t tick_due = 0;
    DaxoEventLoopTickCallback tick_callback = nullptr;
    void* tick_context = nullptr;
};

DaxoStreamBuffer* daxo_stream_buffer_alloc(size_t size, size_t) {
    return new DaxoStreamBuffer{size, {}};
}

void daxo_stream_buffer_free(DaxoStreamBuffer* stream) {
    delete stream;
}

size_t daxo_stream_buffer_send(DaxoStreamBuffer* stream, const void* data, size_t length,
                               uint32_t) {
    // Takes what fits and never waits: with a size of 8 and 6 bytes held, a send of 5 stores 2 and
    // returns 2.
    const size_t taken = std::min(length, stream->size - stream->bytes.size());
    const auto* bytes = static_cast<const uint8_t*>(data);
    stream->bytes.insert(stream->bytes.end(), bytes, bytes + taken);
    return taken;
}

size_t daxo_stream_buffer_receive(DaxoStreamBuffer* stream, void* data, size_t length, uint32_t) {
    const size_t taken = std::min(length, stream->bytes.size());
    std::copy_n(stream->bytes.begin(), taken, static_cast<uint8_t*>(data));
    stream->bytes.erase(stream->bytes.begin(), stream->bytes.begin() + long(taken));
    return taken;
}

DaxoStatus daxo_stream_buffer_reset(DaxoStreamBuffer* stream) {
    stream->bytes.clear();
    return DaxoStatusOk;
}

DaxoEventLoop* daxo_event_loop_alloc() {
    return new DaxoEventLoop;
}

void daxo_event_loop_free(DaxoEventLoop* loop) {
    // A timer that outlived its loop would reach into freed memory when it is freed itself.
    daxo_check(loop->timers.empty());
    delete loop;
}

void daxo_event_loop_stop(DaxoEventLoop* loop) {
    // Only a flag: the callback that sets it runs to its end, and then the loop returns.
    loop->is_stopped = true;
}

void daxo_event_loop_subscribe_stream_buffer(DaxoEventLoop* loop, DaxoStreamBuffer* stream,
                                             DaxoEventLoopEvent,
                                             DaxoEventLoopEventCallback callback, void* context) {
    daxo_check(!loop->stream);
    loop->stream = stream;
    loop->stream_callback = callback;
    loop->stream_context = context;
}

void daxo_event_loop_unsubscribe(DaxoEventLoop* loop, DaxoEventLoopObject* object) {
    daxo_check(object == loop->stream);
    loop->stream = nullptr;
}

void daxo_event_loop_tick_set(DaxoEventLoop* loop, uint32_t interval,
                              DaxoEventLoopTickCallback callback, void* context) {
    loop->tick_interval = interval;
    loop->tick_due = daxo_get_tick() + interval;
    loop->tick_callback = callback;
    loop->tick_context = context;
}

DaxoEventLoopTimer* daxo_event_loop_timer_alloc(DaxoEventLoop* loop,
                                                DaxoEventLoopTimerCallback callback,
                                                DaxoEventLoopTimerType type, void* context) {
    auto* timer = new DaxoEventLoopTimer{loop, callback, context, type};
    loop->timers.push_back(timer);
    return timer;
}

void daxo_event_loop_timer_free(DaxoEventLoopTimer* timer) {
    std::erase(timer->loop->timers, timer);
    delete timer;
}

void daxo_event_loop_timer_start(DaxoEventLoopTimer* timer, uint32_t interval) {
    timer->interval = interval;
    daxo_event_loop_timer_restart(timer);
}

void daxo_event_loop_timer_restart(DaxoEventLoopTimer* timer) {
    // Counts from now, so restarting a running timer discards its old deadline.
    timer->due = daxo_get_tick() + timer->interval;
    timer->is_running = true;
}

void daxo_event_loop_timer_stop(DaxoEventLoopTimer* timer) {
    timer->is_running = false;
}

uint32_t daxo_event_loop_timer_get_remaining_time(const DaxoEventLoopTimer* timer) {
    if (!timer->is_running) return 0;
    const uint32_t now = daxo_get_tick();
    // An overdue timer has 0 left; the bare subtraction would wrap around to a huge number.
    return timer->due > now ? timer->due - now : 0;
}

uint32_t daxo_event_loop_timer_get_interval(const DaxoEventLoopTimer* timer) {
    return timer->interval;
}

bool daxo_event_loop_timer_is_running(const DaxoEventLoopTimer* timer) {
    return timer->is_running;
}

namespace {

/// Runs what is due next, moving the clock to it; false when nothing is.
bool run_next_due(DaxoEventLoop* loop) {
    DaxoEventLoopTimer* next = nullptr;
    for (DaxoEventLoopTimer* timer : loop->timers) {
        // Of timers due at the same tick, the one allocated first wins, which keeps the order the
        // same in each run.
        if (timer->is_running && (!next || timer->due < next->due)) next = timer;
    }
    // The tick wins a tie: with both due at 100, it runs now and the timer on a later turn, with
    // no need to move the clock.
    const bool is_tick_first = loop->tick_callback && (!next || loop->tick_due <= next->due);
    const uint32_t due = is_tick_first ? loop->tick_due : next ? next->due : 0;
    if (!is_tick_first && !next) return false;
    const uint32_t now = daxo_get_tick();
    // Something overdue runs at once, and the clock never goes back. At tick 100, a deadline of
    // 250 advances it by 150.
    if (due > now) fuzz_advance_clock(due - now);
    if (is_tick_first) {
        // Counted from the old deadline, not from now, so lateness does not add up: due at 100,
        // run at 120, an interval of 50 gives 150. It is set before the callback, which may set a
        // new tick.
        loop->tick_due += loop->tick_interval;
        loop->tick_callback(loop->tick_context);
    } else {
        // The timer's state is settled before its callback, which may restart, stop or free it; a
        // write afterwards would undo that or touch freed memory.
        next->is_running = next->type == DaxoEventLoopTimerTypePeriodic;
        next->due += next->interval;
        next->callback(next->context);
    }
    return true;
}

}  // namespace

void daxo_event_loop_run(DaxoEventLoop* loop) {
    // Lets a stopped loop run again; a stop requested before the run has no effect.
    loop->is_stopped = false;
    while (!loop->is_stopped) {
        if (loop->stream && !loop->stream->bytes.empty()) {
            // A callback that leaves bytes behind is called again on the next turn, before the
            // peer or a timer gets its chance.
            loop->stream_callback(loop->stream, loop->stream_context);
        } else if (!(fuzz_event_loop_peer && fuzz_event_loop_peer())) {
            // Reached only when the peer had nothing to say. After it has spoken, the loop starts
            // over, so that its bytes are seen before time moves.
            daxo_check(run_next_due(loop), "the loop would wait for good");
        }
    }
}
