#pragma once

#include <array>
#include <atomic>

#include "applications/services/power/power.h"
#include "applications/services/storage/volumes.h"
#include "lib/daxo/daxo.h"

/// The thread that owns the volumes, and the way to it.
struct Storage {
    Storage() { volumes_.start(); }

    [[noreturn]] void run();

    /// Runs `function(volumes)` on the storage thread, waits for it and returns its result.
    template <typename Function>
    auto ask(Function&& function) {
        const Lift lift(*this);
        return requests_.call([&] { return function(volumes_); });
    }

    DaxoPubSub* events() const { return volumes_.events(); }

    void serve_above(DaxoThreadId thread);

    void shut_down();

private:
    static constexpr uint32_t kQueueLength = 8;
    static constexpr DaxoThreadPriority kOwnPriority = DaxoThreadPriorityNormal;

    bool serves_above(DaxoThreadId thread) const;

    /// While a thread that it serves above waits for an answer, the storage thread runs above that
    /// thread's priority. The graphics' render thread reads its image files here while the GUI
    /// thread, of the same priority, asks it again and again without ever blocking: a storage
    /// thread below them would never run then.
    class Lift {
    public:
        explicit Lift(Storage& storage);
        ~Lift();
        Lift(const Lift&) = delete;
        Lift& operator=(const Lift&) = delete;

    private:
        Storage& storage_;
        const DaxoThreadPriority priority_;
    };

    void on_power(const PowerEvent& event);

    const DaxoThreadId thread_ = daxo_thread_get_current_id();
    std::array<DaxoThreadId, 2> lifted_threads_{};
    std::atomic<size_t> lifted_count_ = 0;
    uint32_t lifts_ = 0;  ///< Callers above kOwnPriority that wait for an answer.
    DaxoThreadPriority lifted_to_ = kOwnPriority;
    daxo::Requests requests_{kQueueLength};
    storage::Volumes volumes_;
    std::atomic<bool> shutdown_requested_ = false;
    bool serving_ = true;

    daxo::Record<Power> power_{RECORD_POWER};
    daxo::Subscription<PowerEvent> power_subscription_{power_get_pubsub(power_),
                                                       daxo::bind<&Storage::on_power>(this)};
};

namespace storage {

/// `path` as the calling thread means it.
ClientPath of_caller(const char* path);

/// What `first` is to `second`, as the calling thread means them.
Volumes::Relation relate(Storage* storage, const char* first, const char* second);

}  // namespace storage
