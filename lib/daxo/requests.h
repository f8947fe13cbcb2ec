/// A service's public calls, carried to its own thread.
///
///     void doorbell_ring(Doorbell* doorbell, DoorbellTone tone) {
///         doorbell->requests.post([=] { doorbell->ring(tone); });
///     }
///
///     unsigned doorbell_get_count(Doorbell* doorbell) {
///         return doorbell->requests.call([&] { return doorbell->count(); });
///     }
#pragma once

#include <new>

#include "lib/daxo/core/thread.h"
#include "lib/daxo/queue.h"

namespace daxo {

/// An answer that one thread waits for, with this on its stack, and another sends: now or after
/// keeping the pointer for a while. The waiter is gone as soon as `send` is called.
template <typename T = void>
class Reply : Pinned {
public:
    void send(T value) {
        value_ = std::move(value);
        sent_.release();
    }

    T wait() {
        sent_.acquire();
        return std::move(*value_);
    }

private:
    std::optional<T> value_;
    Semaphore sent_;
};

template <>
class Reply<void> : Pinned {
public:
    void send() { sent_.release(); }
    void wait() { sent_.acquire(); }

private:
    Semaphore sent_;
};

/// A queue of functions that run in order on the thread that made it.
class Requests : Pinned {
public:
    /// Served by `loop`.
    Requests(DaxoEventLoop* loop, uint32_t capacity);

    /// Served by calls of `serve`, for a thread that has no event loop.
    explicit Requests(uint32_t capacity) : Requests(nullptr, capacity) {}

    ~Requests();

    /// Runs the next request; false if none came in time.
    bool serve(Milliseconds timeout = kForever);

    /// Queues `function` and returns; false if no room came free in time. The function is copied
    /// into the queue: it captures a few plain values, by value.
    template <typename Function>
    bool post(const Function& function, Milliseconds timeout = kForever) {
        static_assert(std::is_trivially_copyable_v<Function> && sizeof(Function) <= kCaptureSize);
        Request request{[](void* copy) { (*std::launder(static_cast<Function*>(copy)))(); }, {}};
        new (request.captures) Function(function);
        return queue_.put(request, timeout);
    }

    /// Runs `function` on the serving thread, waits for it and returns its result. It may capture
    /// anything, by reference too. The serving thread's own calls run at once.
    template <typename Function, typename Result = std::invoke_result_t<Function>>
    Result call(Function&& function) {
        if (daxo_thread_get_current_id() == server_) return function();
        Reply<Result> reply;
        post([&] {
            if constexpr (std::is_void_v<Result>) {
                function();
                reply.send();
            } else {
                reply.send(function());
            }
        });
        return reply.wait();
    }

private:
    static constexpr size_t kCaptureSize = 32;

    struct Request {
        void (*run)(void* captures);
        alignas(8) std::byte captures[kCaptureSize];
    };

    void on_request(DaxoEventLoopObject*) { serve(0ms); }

    DaxoEventLoop* loop_;
    DaxoThreadId server_ = daxo_thread_get_current_id();
    Queue<Request> queue_;
};

}  // namespace daxo
