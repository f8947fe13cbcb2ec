/// Typed message queues. They have a fixed size, so a sender may have to wait or be refused; where
/// neither will do, take a `Mailbox`.
#pragma once

#include <optional>

#include "lib/daxo/core/message_queue.h"
#include "lib/daxo/loop.h"

namespace daxo {

template <typename T>
class Queue : public Owned<DaxoMessageQueue, daxo_message_queue_free> {
    static_assert(std::is_trivially_copyable_v<T>, "the kernel copies messages as bytes");

public:
    explicit Queue(uint32_t capacity) : Owned(daxo_message_queue_alloc(capacity, sizeof(T))) {}

    /// False if no room came free in time. An interrupt must pass `0ms`.
    bool put(const T& message, Milliseconds timeout = kForever) {
        return daxo_message_queue_put(get(), &message, timeout.count()) == DaxoStatusOk;
    }

    std::optional<T> take(Milliseconds timeout = kForever) {
        T message;
        if (daxo_message_queue_get(get(), &message, timeout.count()) != DaxoStatusOk) return {};
        return message;
    }
};

/// A queue that an event loop empties into `handler`, one message a pass.
template <typename T>
class LoopQueue : public Queue<T>, Pinned {
public:
    LoopQueue(DaxoEventLoop* loop, uint32_t capacity, Callback<void(const T&)> handler)
        : Queue<T>(capacity), loop_(loop), handler_(handler) {
        daxo_event_loop_subscribe_message_queue(loop_, this->get(), DaxoEventLoopEventIn,
                                                thunk<&LoopQueue::on_message>, this);
    }
    ~LoopQueue() { daxo_event_loop_unsubscribe(loop_, this->get()); }

private:
    void on_message(DaxoEventLoopObject*) {
        if (const auto message = this->take(0ms)) handler_(*message);
    }

    DaxoEventLoop* loop_;
    Callback<void(const T&)> handler_;
};

}  // namespace daxo
