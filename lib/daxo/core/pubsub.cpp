#include "lib/daxo/core/pubsub.h"

#include "lib/daxo/core/intrusive_list.h"
#include "lib/daxo/lock.h"

struct DaxoPubSubSubscription {
    DaxoPubSubCallback callback;
    void* context;
    daxo::ListLink<DaxoPubSubSubscription> link{};
};

struct DaxoPubSub {
    DaxoMutex* mutex = daxo_mutex_alloc(DaxoMutexTypeNormal);
    daxo::IntrusiveList<DaxoPubSubSubscription, &DaxoPubSubSubscription::link> subscriptions;
};

DaxoPubSub* daxo_pubsub_alloc() {
    return new DaxoPubSub;
}

DaxoPubSubSubscription* daxo_pubsub_subscribe(DaxoPubSub* pubsub, DaxoPubSubCallback callback,
                                              void* context) {
    daxo_check(pubsub && callback);
    auto* subscription = new DaxoPubSubSubscription{callback, context};
    daxo::Lock lock(pubsub->mutex);
    pubsub->subscriptions.push_front(*subscription);
    return subscription;
}

void daxo_pubsub_unsubscribe(DaxoPubSub* pubsub, DaxoPubSubSubscription* subscription) {
    daxo_check(pubsub);
    daxo::Lock lock(pubsub->mutex);
    daxo_check(pubsub->subscriptions.find([=](const auto& each) { return &each == subscription; }));
    pubsub->subscriptions.remove(*subscription);
    delete subscription;
}

void daxo_pubsub_publish(DaxoPubSub* pubsub, const void* message) {
    daxo_check(pubsub);
    daxo::Lock lock(pubsub->mutex);
    for (const auto& each : pubsub->subscriptions) each.callback(message, each.context);
}
