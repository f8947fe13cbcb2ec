/// A group of 24 event bits. Passing any of bits 24 to 31 crashes.
#pragma once

#include "lib/daxo/core/base.h"

struct DaxoEventFlag;

DaxoEventFlag* daxo_event_flag_alloc();

/// No event loop may be subscribed. A woken waiter may free it while the setter is still returning.
void daxo_event_flag_free(DaxoEventFlag* event_flag);

/// Returns the bits after setting.
///
/// An interrupt gets `flags` back, or `DaxoFlagErrorResource` when the timer thread's queue is
/// full: its change is made by that thread, after every thread of higher priority has had its turn.
uint32_t daxo_event_flag_set(DaxoEventFlag* event_flag, uint32_t flags);

/// Returns the bits before clearing. Deferred in an interrupt, like setting.
uint32_t daxo_event_flag_clear(DaxoEventFlag* event_flag, uint32_t flags);

/// Any context.
uint32_t daxo_event_flag_get(DaxoEventFlag* event_flag);

/// Waits for any or all of `flags` and clears them, unless `options` has `DaxoFlagNoClear`.
/// Returns the bits as they were then, `DaxoFlagErrorTimeout`, or `DaxoFlagErrorResource` when
/// `timeout` is 0. Threads only.
uint32_t daxo_event_flag_wait(DaxoEventFlag* event_flag, uint32_t flags, uint32_t options,
                              uint32_t timeout);
