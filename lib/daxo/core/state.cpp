#include "lib/daxo/core/state.h"

#include <cstring>
#include <new>

#include "lib/daxo/core/intrusive_list.h"
#include "lib/daxo/core/memmgr.h"
#include "lib/daxo/lock.h"

struct DaxoStateSub {
    DaxoState* state;
    DaxoStateCallback callback;
    void* context;
    daxo::ListLink<DaxoStateSub> link{};
};

/// The value follows in the same block.
struct alignas(8) DaxoState {
    void* item() { return this + 1; }

    size_t item_size;
    DaxoMutex* mutex = daxo_mutex_alloc(DaxoMutexTypeNormal);
    daxo::IntrusiveList<DaxoStateSub, &DaxoStateSub::link> subscriptions{};
};

namespace {

constexpr uint32_t kLockTimeoutMs = 5000;

void unlock(DaxoState* state) {
    daxo_check(daxo_mutex_release(state->mutex) == DaxoStatusOk);
}

/// Unlike `daxo_state_release`, it tells nobody when it ends.
using StateLock = daxo::Scoped<DaxoState, daxo_state_acquire, unlock>;

DaxoStateSub* add_subscription(DaxoState* state, DaxoStateCallback callback, void* context) {
    daxo_check(callback);
    state->subscriptions.push_back(*new DaxoStateSub{state, callback, context});
    return state->subscriptions.back();
}

}  // namespace

DaxoState* daxo_state_alloc(size_t item_size) {
    daxo_check(item_size > 0);
    return new (pvPortMalloc(sizeof(DaxoState) + item_size)) DaxoState{item_size};
}

void daxo_state_set(DaxoState* state, const void* item) {
    daxo_check(item);
    void* value = daxo_state_acquire(state);
    memcpy(value, item, state->item_size);
    daxo_state_release(state);
}

void daxo_state_get(DaxoState* state, void* item) {
    daxo_check(item);
    StateLock lock(state);
    memcpy(item, state->item(), state->item_size);
}

void* daxo_state_acquire(DaxoState* state) {
    daxo_check(state && daxo_mutex_acquire(state->mutex, kLockTimeoutMs) == DaxoStatusOk);
    return state->item();
}

void daxo_state_release(DaxoState* state) {
    daxo_check(state && daxo_mutex_get_owner(state->mutex));
    for (const DaxoStateSub& each : state->subscriptions)
        each.callback(state->item(), each.context);
    unlock(state);
}

DaxoStateSub* daxo_state_subscribe(DaxoState* state, DaxoStateCallback callback, void* context) {
    StateLock lock(state);
    DaxoStateSub* subscription = add_subscription(state, callback, context);
    callback(state->item(), context);
    return subscription;
}

DaxoStateSub* daxo_state_get_subscribe(DaxoState* state, void* item, DaxoStateCallback callback,
                                       void* context) {
    StateLock lock(state);
    if (item) memcpy(item, state->item(), state->item_size);
    return add_subscription(state, callback, context);
}

void daxo_state_unsubscribe(DaxoStateSub* subscription) {
    daxo_check(subscription);
    StateLock lock(subscription->state);
    subscription->state->subscriptions.remove(*subscription);
    delete subscription;
}
