#pragma once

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
        return requests_.call([&] { return function(volumes_); });
    }

    DaxoPubSub* events() const { return volumes_.events(); }

    void shut_down();

private:
    static constexpr uint32_t kQueueLength = 8;

    void on_power(const PowerEvent& event);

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
