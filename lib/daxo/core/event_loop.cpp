#include <utility>

#include "lib/daxo/core/event_loop_internal.h"
#include "lib/daxo/core/kernel.h"
#include "lib/daxo/core/log.h"
#include "lib/daxo/core/thread.h"

namespace {

using daxo::CriticalSection;
using daxo::Notification;
using Item = DaxoEventLoopItem;

constexpr char kTag[] = "DaxoEventLoop";

/// Goes to the loop's task and not through the loop, which its thread may be freeing just now.
bool daxo_event_loop_signal_callback(uint32_t signal, void*, void* task) {
    if (signal != DaxoSignalExit) return false;
    static_cast<daxo::Task*>(task)->notify(Notification::EventLoop, DaxoEventLoopFlagStop);
    return true;
}

Item*& slot_of(DaxoEventLoopLink* link, DaxoEventLoopEvent direction) {
    daxo_check(direction == DaxoEventLoopEventIn || direction == DaxoEventLoopEventOut);
    return direction == DaxoEventLoopEventIn ? link->item_in : link->item_out;
}

Item*& slot_of(const Item& item) {
    return slot_of(item.contract->get_link(item.object), item.direction());
}

Item* find_subscription(const DaxoEventLoop& loop, const DaxoEventLoopObject* object) {
    return loop.subscriptions.find([=](const Item& item) { return item.object == object; });
}

void announce(Item& item) {
    CriticalSection critical;
    DaxoEventLoop& loop = *item.owner;
    if (!loop.waiting.contains(item)) loop.waiting.push_back(item);
    loop.raise(DaxoEventLoopFlagEvent);
}

void subscribe(DaxoEventLoop* loop, DaxoEventLoopObject* object,
               const DaxoEventLoopContract& contract, DaxoEventLoopEvent event,
               DaxoEventLoopEventCallback callback, void* context) {
    daxo_check(object && callback && !daxo_event_loop_is_subscribed(loop, object));

    auto* item = new Item{loop, event, object, &contract, callback, context};
    loop->subscriptions.push_back(*item);
    {
        CriticalSection critical;
        daxo_check(!std::exchange(slot_of(*item), item));
    }
    if (!(event & DaxoEventLoopEventFlagEdge) && item->level()) announce(*item);
}

void serve(DaxoEventLoop& loop, Item& item) {
    const bool edge = item.event & DaxoEventLoopEventFlagEdge;
    const bool due = edge || item.level();

    loop.current_item = &item;
    if (item.event & DaxoEventLoopEventFlagOnce) daxo_event_loop_unsubscribe(&loop, item.object);
    if (due) item.callback(item.object, item.context);
    loop.current_item = nullptr;

    if (!item.owner) {
        delete &item;  // Its object may be gone as well, so it is not asked again.
    } else if (due && !edge && item.level()) {
        announce(item);
    }
}

void serve_one_subscription(DaxoEventLoop& loop) {
    Item* item;
    {
        CriticalSection critical;
        item = loop.waiting.pop_front();
    }
    if (item) serve(loop, *item);

    // No lock: whoever adds to the list also raises the flag.
    if (!loop.waiting.empty()) loop.raise(DaxoEventLoopFlagEvent);
}

void run_pending_callbacks(DaxoEventLoop& loop) {
    while (DaxoEventLoop::Pending* pending = loop.pending.pop_front()) {
        pending->callback(pending->context);
        delete pending;
    }
}

void deliver_custom_events(DaxoEventLoop& loop) {
    if (!loop.custom_callback) return;
    std::optional<uint32_t> events;
    {
        CriticalSection critical;
        events.swap(loop.custom_events);
    }
    if (events) loop.custom_callback(*events, loop.custom_context);
}

}  // namespace

DaxoEventLoop* daxo_event_loop_alloc() {
    DaxoThread* thread = daxo_thread_get_current();
    daxo_check(thread);

    auto* loop = new DaxoEventLoop;
    loop->task->take(Notification::EventLoop);
    if (!daxo_thread_get_signal_callback(thread)) {
        daxo_thread_set_signal_callback(thread, daxo_event_loop_signal_callback, loop->task);
    }
    return loop;
}

void daxo_event_loop_free(DaxoEventLoop* loop) {
    daxo_check(!DaxoEventLoop::owned(loop).running);

    DaxoThread* thread = daxo_thread_get_current();
    if (daxo_thread_get_signal_callback(thread) == daxo_event_loop_signal_callback) {
        daxo_thread_set_signal_callback(thread, nullptr, nullptr);
    }

    loop->schedule.apply_requests();
    daxo_check(!loop->schedule.has_active_timers());
    daxo_check(loop->subscriptions.empty());
    while (DaxoEventLoop::Pending* pending = loop->pending.pop_front()) delete pending;

    if (const uint32_t flags = loop->task->take(Notification::EventLoop)) {
        DAXO_LOG_D(kTag, "Some events were not processed: 0x%" PRIx32, flags);
    }
    delete loop;
}

void daxo_event_loop_run(DaxoEventLoop* loop) {
    DaxoEventLoop::owned(loop).running = true;
    loop->schedule.restart_tick();

    // An earlier stop may have swallowed their flag, and a due timer whose own stop is never
    // applied would keep the loop spinning.
    if (loop->schedule.has_requests()) loop->raise(DaxoEventLoopFlagTimer);

    for (;;) {
        const uint32_t timeout = loop->schedule.wait_time();
        const uint32_t flags =
            loop->task->wait(Notification::EventLoop, ~0u, DaxoFlagWaitAny, timeout).value_or(0);

        if (flags & DaxoEventLoopFlagStop) break;
        if (flags & DaxoEventLoopFlagEvent) serve_one_subscription(*loop);
        if (flags & DaxoEventLoopFlagTimer) loop->schedule.apply_requests();
        if (flags & DaxoEventLoopFlagPending) run_pending_callbacks(*loop);
        if (flags & DaxoEventLoopFlagCustom) deliver_custom_events(*loop);
        loop->schedule.fire_one();
    }
    loop->running = false;
}

void daxo_event_loop_stop(DaxoEventLoop* loop) {
    daxo_check(loop);
    loop->raise(DaxoEventLoopFlagStop);
}

void daxo_event_loop_subscribe_message_queue(DaxoEventLoop* loop, DaxoMessageQueue* queue,
                                             DaxoEventLoopEvent event,
                                             DaxoEventLoopEventCallback callback, void* context) {
    subscribe(loop, queue, daxo_message_queue_event_loop_contract, event, callback, context);
}

void daxo_event_loop_subscribe_stream_buffer(DaxoEventLoop* loop, DaxoStreamBuffer* stream,
                                             DaxoEventLoopEvent event,
                                             DaxoEventLoopEventCallback callback, void* context) {
    subscribe(loop, stream, daxo_stream_buffer_event_loop_contract, event, callback, context);
}

void daxo_event_loop_subscribe_semaphore(DaxoEventLoop* loop, DaxoSemaphore* semaphore,
                                         DaxoEventLoopEvent event,
                                         DaxoEventLoopEventCallback callback, void* context) {
    subscribe(loop, semaphore, daxo_semaphore_event_loop_contract, event, callback, context);
}

void daxo_event_loop_subscribe_event_flag(DaxoEventLoop* loop, DaxoEventFlag* event_flag,
                                          DaxoEventLoopEvent event,
                                          DaxoEventLoopEventCallback callback, void* context) {
    subscribe(loop, event_flag, daxo_event_flag_event_loop_contract, event, callback, context);
}

void daxo_event_loop_unsubscribe(DaxoEventLoop* loop, DaxoEventLoopObject* object) {
    Item* item = find_subscription(DaxoEventLoop::owned(loop), object);
    daxo_check(item);
    loop->subscriptions.remove(*item);
    {
        CriticalSection critical;
        daxo_check(std::exchange(slot_of(*item), nullptr) == item);
        loop->waiting.remove(*item);
    }

    if (item == loop->current_item) {
        item->owner = nullptr;
    } else {
        delete item;
    }
}

bool daxo_event_loop_is_subscribed(DaxoEventLoop* loop, DaxoEventLoopObject* object) {
    return find_subscription(DaxoEventLoop::owned(loop), object) != nullptr;
}

void daxo_event_loop_link_notify(DaxoEventLoopLink* link, DaxoEventLoopEvent direction) {
    // Most objects have no watcher, and one that comes just now looks at the level itself.
    if (!slot_of(link, direction)) return;

    CriticalSection critical;
    if (Item* item = slot_of(link, direction)) announce(*item);
}

void daxo_event_loop_pend_callback(DaxoEventLoop* loop, DaxoEventLoopPendingCallback callback,
                                   void* context) {
    daxo_check(callback);
    DaxoEventLoop::owned(loop).pending.push_back(*new DaxoEventLoop::Pending{callback, context});
    loop->raise(DaxoEventLoopFlagPending);
}

void daxo_event_loop_set_custom_event_callback(DaxoEventLoop* loop,
                                               DaxoEventLoopCustomCallback callback,
                                               void* context) {
    daxo_check(callback);
    DaxoEventLoop::owned(loop).custom_callback = callback;
    loop->custom_context = context;

    CriticalSection critical;
    if (loop->custom_events) loop->raise(DaxoEventLoopFlagCustom);
}

void daxo_event_loop_set_custom_event(DaxoEventLoop* loop, uint32_t events) {
    daxo_check(loop);
    CriticalSection critical;
    loop->custom_events = loop->custom_events.value_or(0) | events;
    loop->raise(DaxoEventLoopFlagCustom);
}
