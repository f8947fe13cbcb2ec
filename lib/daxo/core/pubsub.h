/// A publish-subscribe channel. Threads only; a channel is never freed.
#pragma once

struct DaxoPubSub;
struct DaxoPubSubSubscription;

/// Runs in the publisher's thread under the channel's lock, so it must not use the same channel,
/// nor wait for a thread that might. `message` is valid during the call only.
using DaxoPubSubCallback = void (*)(const void* message, void* context);

DaxoPubSub* daxo_pubsub_alloc();

DaxoPubSubSubscription* daxo_pubsub_subscribe(DaxoPubSub* pubsub, DaxoPubSubCallback callback,
                                              void* context);

/// Once this returns the callback is not running and will not run again.
void daxo_pubsub_unsubscribe(DaxoPubSub* pubsub, DaxoPubSubSubscription* subscription);

/// Calls every subscriber, newest first.
void daxo_pubsub_publish(DaxoPubSub* pubsub, const void* message);
