/// Typed channels and observable states, and subscriptions that end with their owner.
///
/// A handler runs on the publisher's thread, under its lock. Usually all it does is post:
///
///     daxo::Mailbox<PowerEvent> events_{loop_, daxo::bind<&Lamp::on_power>(this)};
///     daxo::Subscription<PowerEvent> subscription_{power_get_pubsub(power_), events_};
#pragma once

#include "lib/daxo/core/pubsub.h"
#include "lib/daxo/core/state.h"
#include "lib/daxo/mailbox.h"
#include "lib/daxo/out_of_line.h"

namespace daxo {

// Every publish and every change of a state goes through one of these, out of line and one for
// each type, so that the stack report sees which subscribers each can reach: those of its type.

/// Calls every subscriber of `channel`, which carries `Message`.
template <typename Message>
DAXO_OUT_OF_LINE void publish(DaxoPubSub* channel, const Message& message) {
    daxo_pubsub_publish(channel, &message);
}

/// Sets the value of `state`, which holds a `Value`, and tells its subscribers.
template <typename Value>
DAXO_OUT_OF_LINE void set_state(DaxoState* state, const Value& value) {
    daxo_state_set(state, &value);
}

/// Tells the subscribers of `state`, which holds a `Value`, and unlocks it.
template <typename Value>
DAXO_OUT_OF_LINE void release_state(DaxoState* state) {
    daxo_state_release(state);
}

/// The publishing side of a channel. Channels are never freed.
template <typename Message>
class Channel : Pinned {
public:
    void publish(const Message& message) { daxo::publish(pubsub_, message); }
    DaxoPubSub* handle() const { return pubsub_; }

private:
    DaxoPubSub* pubsub_ = daxo_pubsub_alloc();
};

/// The present value of a state that holds a `Value`.
template <typename Value>
Value read_state(DaxoState* state) {
    Value value;
    daxo_state_get(state, &value);
    return value;
}

/// The owning side of an observable state, which starts as all zeros. States are never freed.
template <typename Value>
class State : Pinned {
    static_assert(std::is_trivially_copyable_v<Value>);

public:
    Value get() const { return read_state<Value>(state_); }
    void set(const Value& value) { set_state(state_, value); }

    /// Calls `change(value)` under the lock, then tells the subscribers.
    template <typename Change>
    void update(Change&& change) {
        change(*static_cast<Value*>(daxo_state_acquire(state_)));
        release_state<Value>(state_);
    }

    DaxoState* handle() const { return state_; }

private:
    DaxoState* state_ = daxo_state_alloc(sizeof(Value));
};

/// Follows a channel or a state that carries `T`. A state's handler is called with the present
/// value before the constructor returns, so declare this after all that the handler uses.
template <typename T>
class Subscription : Pinned {
public:
    using Handler = Callback<void(const T&)>;

    Subscription(DaxoPubSub* channel, Handler handler)
        : handler_(handler),
          channel_(channel),
          on_channel_(daxo_pubsub_subscribe(channel, thunk<&Subscription::receive>, this)) {}

    Subscription(DaxoState* state, Handler handler)
        : handler_(handler),
          on_state_(daxo_state_subscribe(state, thunk<&Subscription::receive>, this)) {}

    /// Copies the state's present value to `present` and follows its changes from then on, in
    /// one step and without calling the handler now.
    Subscription(DaxoState* state, T* present, Handler handler)
        : handler_(handler),
          on_state_(daxo_state_get_subscribe(state, present, thunk<&Subscription::receive>, this)) {
    }

    /// Posts every value to `mailbox`.
    template <typename Source>
    Subscription(Source* source, Mailbox<T>& mailbox)
        : Subscription(source, Handler{post, &mailbox}) {}

    ~Subscription() {
        if (on_channel_) daxo_pubsub_unsubscribe(channel_, on_channel_);
        if (on_state_) daxo_state_unsubscribe(on_state_);
    }

private:
    static void post(const T& value, void* box) { static_cast<Mailbox<T>*>(box)->post(value); }
    void receive(const void* value) { handler_(*static_cast<const T*>(value)); }

    Handler handler_;
    DaxoPubSub* channel_ = nullptr;
    DaxoPubSubSubscription* on_channel_ = nullptr;
    DaxoStateSub* on_state_ = nullptr;
};

}  // namespace daxo
