/// The event loop's parts. Private to the runtime.
#pragma once

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/event_loop_link.h"
#include "lib/daxo/core/intrusive_list.h"
#include "lib/daxo/core/task.h"

/// Why the loop's thread is woken.
enum DaxoEventLoopFlag : uint32_t {
    DaxoEventLoopFlagEvent = 1,
    DaxoEventLoopFlagStop = 2,
    DaxoEventLoopFlagTimer = 4,
    DaxoEventLoopFlagPending = 8,
    DaxoEventLoopFlagCustom = 16,
};

/// One subscription.
struct DaxoEventLoopItem {
    DaxoEventLoopEvent direction() const { return event & DaxoEventLoopEventMask; }
    bool level() const { return contract->get_level(object, direction()); }

    DaxoEventLoop* owner;  ///< Null once it is unsubscribed while its callback runs.
    DaxoEventLoopEvent event;
    DaxoEventLoopObject* object;
    const DaxoEventLoopContract* contract;
    DaxoEventLoopEventCallback callback;
    void* context;
    daxo::ListLink<DaxoEventLoopItem> subscribed_link{};
    daxo::ListLink<DaxoEventLoopItem> waiting_link{};
};

struct DaxoEventLoopTimer {
    enum class Request : uint8_t { None, Start, Stop, Free };

    uint32_t remaining(uint32_t now) const {
        const uint32_t elapsed = now - start_time;
        return elapsed < interval ? interval - elapsed : 0;
    }

    DaxoEventLoop* owner;
    DaxoEventLoopTimerCallback callback;
    void* context;
    bool periodic;
    bool active = false;
    Request request = Request::None;
    uint32_t interval = 0;
    uint32_t next_interval = 0;
    uint32_t start_time = 0;
    daxo::ListLink<DaxoEventLoopTimer> active_link{};
    daxo::ListLink<DaxoEventLoopTimer> request_link{};
};

namespace daxo {

/// A loop's timers and its tick. Only the loop's thread touches them.
class LoopSchedule {
public:
    using Timer = DaxoEventLoopTimer;

    /// Replaces the timer's earlier request, if it has one.
    void request(Timer& timer, Timer::Request request);
    void apply_requests();
    bool has_requests() const { return !requests_.empty(); }
    bool has_active_timers() const { return !active_.empty(); }

    void set_tick(uint32_t interval, DaxoEventLoopTickCallback callback, void* context);
    void restart_tick();

    /// How long the loop may sleep.
    uint32_t wait_time() const;

    /// Runs the first timer if it is due, or else the tick if that is.
    void fire_one();

private:
    void insert(Timer& timer, uint32_t now);
    bool fire_timer();

    IntrusiveList<Timer, &Timer::active_link> active_;  ///< Soonest first.
    IntrusiveList<Timer, &Timer::request_link> requests_;

    DaxoEventLoopTickCallback tick_callback_ = nullptr;
    void* tick_context_ = nullptr;
    uint32_t tick_interval_ = 0;
    uint32_t tick_start_ = 0;
};

}  // namespace daxo

struct DaxoEventLoop {
    using Item = DaxoEventLoopItem;

    struct Pending {
        DaxoEventLoopPendingCallback callback;
        void* context;
        daxo::ListLink<Pending> link{};
    };

    /// Crashes unless `loop` is the calling thread's.
    static DaxoEventLoop& owned(DaxoEventLoop* loop) {
        daxo_check(loop && loop->task == daxo::Task::current());
        return *loop;
    }

    void raise(DaxoEventLoopFlag flag) { task->notify(daxo::Notification::EventLoop, flag); }

    daxo::Task* const task = daxo::Task::current();
    bool running = false;
    Item* current_item = nullptr;
    daxo::IntrusiveList<Item, &Item::subscribed_link> subscriptions;
    daxo::IntrusiveList<Pending, &Pending::link> pending;
    daxo::LoopSchedule schedule;
    DaxoEventLoopCustomCallback custom_callback = nullptr;
    void* custom_context = nullptr;

    // Other threads and interrupts reach these, so they change in critical sections only.
    daxo::IntrusiveList<Item, &Item::waiting_link> waiting;
    std::optional<uint32_t> custom_events;
};
