/// A thread's dispatcher: it sleeps until something happens, then runs callbacks one at a time.
///
/// A thread has at most one. Only that thread may call these functions (others crash), except
/// where a comment says otherwise. One pass serves at most one subscription and one timer or tick,
/// so no source can starve another.
#pragma once

#include "lib/daxo/core/base.h"

struct DaxoEventLoop;
struct DaxoEventLoopTimer;
struct DaxoEventFlag;
struct DaxoMessageQueue;
struct DaxoSemaphore;
struct DaxoStreamBuffer;

using DaxoEventLoopObject = void;

/// One direction, and any of the two flags.
enum DaxoEventLoopEvent : uint32_t {
    DaxoEventLoopEventIn = 1,   ///< There is something to take: a message, a byte, a count, a bit.
    DaxoEventLoopEventOut = 2,  ///< There is room to put something.
    DaxoEventLoopEventMask = 3,
    /// One call per change. Without it the callback is called for as long as the condition holds.
    DaxoEventLoopEventFlagEdge = 4,
    DaxoEventLoopEventFlagOnce = 8,  ///< Unsubscribed before its first call.
};
DAXO_FLAGS(DaxoEventLoopEvent);

enum DaxoEventLoopTimerType : uint8_t {
    DaxoEventLoopTimerTypeOnce,
    DaxoEventLoopTimerTypePeriodic,  ///< Keeps its phase and skips the periods that it missed.
};

using DaxoEventLoopEventCallback = void (*)(DaxoEventLoopObject* object, void* context);
using DaxoEventLoopPendingCallback = void (*)(void* context);
using DaxoEventLoopCustomCallback = void (*)(uint32_t events, void* context);
using DaxoEventLoopTickCallback = void (*)(void* context);
using DaxoEventLoopTimerCallback = void (*)(void* context);

/// For the calling thread. Unless that has a signal callback, `DaxoSignalExit` will stop the loop.
DaxoEventLoop* daxo_event_loop_alloc();

/// The loop must be stopped, its timers freed and its objects unsubscribed.
void daxo_event_loop_free(DaxoEventLoop* loop);

/// Returns when stopped. May be called again.
void daxo_event_loop_run(DaxoEventLoop* loop);

/// Any thread or interrupt.
void daxo_event_loop_stop(DaxoEventLoop* loop);

/// A loop watches an object at most once, and each direction of an object has at most one watcher.
void daxo_event_loop_subscribe_message_queue(DaxoEventLoop* loop, DaxoMessageQueue* queue,
                                             DaxoEventLoopEvent event,
                                             DaxoEventLoopEventCallback callback, void* context);
void daxo_event_loop_subscribe_stream_buffer(DaxoEventLoop* loop, DaxoStreamBuffer* stream,
                                             DaxoEventLoopEvent event,
                                             DaxoEventLoopEventCallback callback, void* context);
void daxo_event_loop_subscribe_semaphore(DaxoEventLoop* loop, DaxoSemaphore* semaphore,
                                         DaxoEventLoopEvent event,
                                         DaxoEventLoopEventCallback callback, void* context);
void daxo_event_loop_subscribe_event_flag(DaxoEventLoop* loop, DaxoEventFlag* event_flag,
                                          DaxoEventLoopEvent event,
                                          DaxoEventLoopEventCallback callback, void* context);

/// The object must be subscribed. Its own callback may do this, and free the object afterwards.
void daxo_event_loop_unsubscribe(DaxoEventLoop* loop, DaxoEventLoopObject* object);
bool daxo_event_loop_is_subscribed(DaxoEventLoop* loop, DaxoEventLoopObject* object);

/// Runs `callback` once, after the present callback has returned. First queued, first run.
void daxo_event_loop_pend_callback(DaxoEventLoop* loop, DaxoEventLoopPendingCallback callback,
                                   void* context);

/// `callback` gets all the bits that were raised since its last call.
void daxo_event_loop_set_custom_event_callback(DaxoEventLoop* loop,
                                               DaxoEventLoopCustomCallback callback, void* context);

/// Any thread or interrupt. Never waits.
void daxo_event_loop_set_custom_event(DaxoEventLoop* loop, uint32_t events);

/// Calls `callback` every `interval` ticks, catching up on those it missed. Null ends the tick.
void daxo_event_loop_tick_set(DaxoEventLoop* loop, uint32_t interval,
                              DaxoEventLoopTickCallback callback, void* context);

/// Loop timers. Start, restart, stop and free are requests that the loop applies in its next pass;
/// the last one counts, and any callback may make them, the timer's own too.
DaxoEventLoopTimer* daxo_event_loop_timer_alloc(DaxoEventLoop* loop,
                                                DaxoEventLoopTimerCallback callback,
                                                DaxoEventLoopTimerType type, void* context);
void daxo_event_loop_timer_free(DaxoEventLoopTimer* timer);
void daxo_event_loop_timer_start(DaxoEventLoopTimer* timer, uint32_t interval);

/// Starts it anew with the interval in force.
void daxo_event_loop_timer_restart(DaxoEventLoopTimer* timer);
void daxo_event_loop_timer_stop(DaxoEventLoopTimer* timer);

/// These tell what has been applied, not what was requested. Any thread.
uint32_t daxo_event_loop_timer_get_remaining_time(const DaxoEventLoopTimer* timer);
uint32_t daxo_event_loop_timer_get_interval(const DaxoEventLoopTimer* timer);
bool daxo_event_loop_timer_is_running(const DaxoEventLoopTimer* timer);
