/// A binary or counting semaphore.
#pragma once

#include "lib/daxo/core/base.h"

struct DaxoSemaphore;

/// `max_count` is at least 1 and at least `initial_count`.
DaxoSemaphore* daxo_semaphore_alloc(uint32_t max_count, uint32_t initial_count);

/// No event loop may be subscribed. A woken waiter may free it while the releaser is still
/// returning.
void daxo_semaphore_free(DaxoSemaphore* semaphore);

/// `DaxoStatusErrorTimeout` when `timeout` has passed; `DaxoStatusErrorResource` when it is 0, as
/// it must be in an interrupt.
DaxoStatus daxo_semaphore_acquire(DaxoSemaphore* semaphore, uint32_t timeout);

/// `DaxoStatusErrorResource` when the count is at its maximum. Any context.
DaxoStatus daxo_semaphore_release(DaxoSemaphore* semaphore);

/// The count, and its distance from the maximum. Any context.
uint32_t daxo_semaphore_get_count(DaxoSemaphore* semaphore);
uint32_t daxo_semaphore_get_space(DaxoSemaphore* semaphore);
