/// An observable value of fixed size behind a lock. Threads only; a state is never freed.
///
/// Waiting 5 s for the lock counts as a deadlock and stops the system.
#pragma once

#include "lib/daxo/core/base.h"

struct DaxoState;
struct DaxoStateSub;

/// Runs in the changing thread under the state's lock, oldest subscriber first. It must not use
/// the same state. `item` is valid during the call only.
using DaxoStateCallback = void (*)(const void* item, void* context);

/// The value starts zero-filled.
DaxoState* daxo_state_alloc(size_t item_size);

/// Copies the value in and notifies, whether or not it changed.
void daxo_state_set(DaxoState* state, const void* item);
void daxo_state_get(DaxoState* state, void* item);

/// Locks the value for a change in place. Releasing notifies and unlocks.
void* daxo_state_acquire(DaxoState* state);
void daxo_state_release(DaxoState* state);

/// Subscribes, and calls `callback` once with the present value.
DaxoStateSub* daxo_state_subscribe(DaxoState* state, DaxoStateCallback callback, void* context);

/// Copies the value to `item` (which may be null) and subscribes in one step, without a call.
DaxoStateSub* daxo_state_get_subscribe(DaxoState* state, void* item, DaxoStateCallback callback,
                                       void* context);

void daxo_state_unsubscribe(DaxoStateSub* subscription);
