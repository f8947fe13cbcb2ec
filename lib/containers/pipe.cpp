/*
 * Joins two parties by crossing a pair of stream buffers: the one a side reads from is the one its
 * partner writes to. Both sides point at one shared block, which holds the buffers, a semaphore
 * per side that stays at 1 while the pipe is whole, and a count of the sides not yet freed.
 * Transfers move what they can in rounds and look at the semaphore between them. Callbacks need an
 * attached event loop, and a side has to be detached again before it is freed.
 */
#include "lib/containers/pipe.h"

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/kernel.h"
#include "lib/daxo/core/semaphore.h"
#include "lib/daxo/core/stream_buffer.h"
#include "lib/daxo/core/thread.h"

namespace {

/// How long a blocked call waits before it looks whether the pipe broke.
constexpr uint32_t kStateCheckPeriodMs = 100;

/// What one side receives through.
struct End {
    explicit End(PipeSideReceiveSettings settings)
        : buffer(daxo_stream_buffer_alloc(settings.capacity, settings.trigger_level)) {}
    // Runs when the shared block goes, not when a side does, so the partner can still drain or
    // fill the buffers of a side that has left.
    ~End() {
        daxo_stream_buffer_free(buffer);
        daxo_semaphore_free(alive);
    }

    DaxoStreamBuffer* buffer;
    /// Taken when the pipe breaks. A semaphore, because an event loop can watch one.
    DaxoSemaphore* alive = daxo_semaphore_alloc(1, 1);
};

struct PipeShared {
    End ends[2];
    int sides_alive = 2;
};

/// One of a side's three callbacks, and the object whose events lead to it.
struct Watch {
    PipeSide* side;
    DaxoEventLoopObject* object;
    void (*callback)(PipeSide* side, void* context) = nullptr;
};

}  // namespace

// Must stay at one address, because its watches point back to it and the event loop is given
// pointers to the watches. With Alice as 0 and Bob as 1, `1 - role` picks the partner's end: Alice
// reads ends[0] and writes ends[1].
struct PipeSide {
    PipeSide(PipeShared* pipe, PipeRole role)
        : shared(pipe),
          receiving(pipe->ends[role].buffer),
          sending(pipe->ends[1 - role].buffer),
          alive(pipe->ends[role].alive) {}

    PipeShared* shared;
    DaxoStreamBuffer* receiving;
    DaxoStreamBuffer* sending;
    DaxoSemaphore* alive;

    DaxoEventLoop* loop = nullptr;
    void* callback_context = nullptr;
    // The watches copy the pointers above, so they have to be declared after them.
    Watch data_arrived{this, receiving};
    Watch space_freed{this, sending};
    Watch broken{this, alive};
};

namespace {

PipeSide& checked(PipeSide* side) {
    daxo_check(side);
    return *side;
}

void on_event(DaxoEventLoopObject*, void* context) {
    const Watch& watch = *static_cast<Watch*>(context);
    watch.callback(watch.side, watch.side->callback_context);
}

// Each stream buffer is known to both sides, which may sit on the same loop, so the object alone
// does not tell whose subscription it is. On a watch without a callback this changes nothing, but
// the side must have a loop.
void cancel(Watch& watch) {
    DaxoEventLoop* loop = watch.side->loop;
    daxo_check(loop);
    // Without a callback, a subscription on this object can only be the other side's.
    if (watch.callback && daxo_event_loop_is_subscribed(loop, watch.object)) {
        daxo_event_loop_unsubscribe(loop, watch.object);
    }
    watch.callback = nullptr;
}

template <typename Object>
void set_callback(Watch& watch, decltype(Watch::callback) callback, DaxoEventLoopEvent direction,
                  DaxoEventLoopEvent flags,
                  void (*subscribe)(DaxoEventLoop*, Object*, DaxoEventLoopEvent,
                                    DaxoEventLoopEventCallback, void*)) {
    // The direction comes from the calling setter, so `flags` may not carry one.
    daxo_check(!(flags & DaxoEventLoopEventMask));
    cancel(watch);
    watch.callback = callback;
    if (!callback) return;
    subscribe(watch.side->loop, static_cast<Object*>(watch.object), direction | flags, on_event,
              &watch);
}

void pipe_stdout_cb(const char* data, size_t size, void* side) {
    pipe_send(static_cast<PipeSide*>(side), data, size);
}

size_t pipe_stdin_cb(char* buffer, size_t size, uint32_t, void* side) {
    return pipe_receive(static_cast<PipeSide*>(side), buffer, size);
}

}  // namespace

PipeSideBundle pipe_alloc(size_t capacity, size_t trigger_level) {
    return pipe_alloc_ex({capacity, trigger_level}, {capacity, trigger_level});
}

PipeSideBundle pipe_alloc_ex(PipeSideReceiveSettings alice, PipeSideReceiveSettings bob) {
    // The ends are built in place, without copies: a copied End would free the same buffer and
    // semaphore twice.
    auto* shared = new PipeShared{{End(alice), End(bob)}};
    return {new PipeSide(shared, PipeRoleAlice), new PipeSide(shared, PipeRoleBob)};
}

void pipe_free(PipeSide* side) {
    daxo_check(!checked(side).loop);
    bool last;
    {
        // Breaking the pipe and counting down are one step, so when two threads free the two sides
        // at once, exactly one of them sees 0. A side that was not the last must not touch the
        // shared block after this, since the partner may delete it.
        daxo::CriticalSection critical;
        pipe_close(side);
        last = --side->shared->sides_alive == 0;
    }
    if (last) delete side->shared;
    delete side;
}

void pipe_close(PipeSide* side) {
    // In one step: whoever hears of it first may free both sides.
    daxo::CriticalSection critical;
    // With a timeout of 0 this is a mere try: on a pipe that is already broken it changes nothing,
    // so a side may be closed and then freed.
    for (End& end : checked(side).shared->ends) daxo_semaphore_acquire(end.alive, 0);
}

PipeState pipe_state(PipeSide* side) {
    return daxo_semaphore_get_count(checked(side).alive) > 0 ? PipeStateOpen : PipeStateBroken;
}

// The state is read before each try, so a break during a wait shows on the next round. On a broken
// pipe the loop ends at the first try that moves nothing: if 100 bytes are to go and the buffer
// takes 64, the second round moves 0 and the result is 64.
size_t pipe_send(PipeSide* side, const void* data, size_t length) {
    DaxoStreamBuffer* buffer = checked(side).sending;
    size_t done = 0;
    while (done < length) {
        // Nobody may ever read a broken pipe again: a writer that waited for room there each time
        // would take minutes to say what it has to say to no one.
        const bool broken = pipe_state(side) == PipeStateBroken;
        const size_t sent =
            daxo_stream_buffer_send(buffer, static_cast<const uint8_t*>(data) + done, length - done,
                                    broken ? 0 : kStateCheckPeriodMs);
        if (sent == 0 && broken) break;
        done += sent;
    }
    return done;
}

// After an empty round the state is asked before the byte count. The other way round, bytes that
// the partner sent just before it left could slip in between the two questions and be lost. An
// open pipe that stays quiet keeps the caller waiting without limit.
size_t pipe_receive(PipeSide* side, void* data, size_t length) {
    DaxoStreamBuffer* buffer = checked(side).receiving;
    size_t done = 0;
    while (done < length) {
        const size_t received = daxo_stream_buffer_receive(
            buffer, static_cast<uint8_t*>(data) + done, length - done, kStateCheckPeriodMs);
        // The other side may have sent its last bytes and left since that try.
        if (received == 0 && pipe_state(side) == PipeStateBroken && !pipe_bytes_available(side)) {
            break;
        }
        done += received;
    }
    return done;
}

std::optional<uint8_t> pipe_peek(PipeSide* side) {
    uint8_t byte = 0;
    if (!daxo_stream_buffer_peek(checked(side).receiving, &byte)) return {};
    return byte;
}

size_t pipe_bytes_available(PipeSide* side) {
    return daxo_stream_buffer_bytes_available(checked(side).receiving);
}

size_t pipe_spaces_available(PipeSide* side) {
    return daxo_stream_buffer_spaces_available(checked(side).sending);
}

void pipe_install_as_stdio(PipeSide* side) {
    daxo_check(side);
    daxo_thread_set_stdout_callback(pipe_stdout_cb, side);
    daxo_thread_set_stdin_callback(pipe_stdin_cb, side);
}

void pipe_attach_to_event_loop(PipeSide* side, DaxoEventLoop* loop) {
    daxo_check(loop && !checked(side).loop);
    side->loop = loop;
}

// Does nothing on a side without a loop. The loop pointer is cleared last because `cancel` needs
// it.
void pipe_detach_from_event_loop(PipeSide* side) {
    if (!checked(side).loop) return;
    cancel(side->data_arrived);
    cancel(side->space_freed);
    cancel(side->broken);
    side->loop = nullptr;
}

void pipe_set_callback_context(PipeSide* side, void* context) {
    checked(side).callback_context = context;
}

void pipe_set_data_arrived_callback(PipeSide* side, PipeSideDataArrivedCallback callback,
                                    DaxoEventLoopEvent flags) {
    set_callback(checked(side).data_arrived, callback, DaxoEventLoopEventIn, flags,
                 daxo_event_loop_subscribe_stream_buffer);
}

void pipe_set_space_freed_callback(PipeSide* side, PipeSideSpaceFreedCallback callback,
                                   DaxoEventLoopEvent flags) {
    set_callback(checked(side).space_freed, callback, DaxoEventLoopEventOut, flags,
                 daxo_event_loop_subscribe_stream_buffer);
}

void pipe_set_broken_callback(PipeSide* side, PipeSideBrokenCallback callback,
                              DaxoEventLoopEvent flags) {
    // The semaphore has room to be given back once its single count is taken, which is what
    // breaking the pipe does; hence Out and not In.
    set_callback(checked(side).broken, callback, DaxoEventLoopEventOut, flags,
                 daxo_event_loop_subscribe_semaphore);
}
