/// A mutex with priority inheritance. Interrupts get `DaxoStatusErrorISR`.
#pragma once

#include "lib/daxo/core/base.h"

struct DaxoMutex;

enum DaxoMutexType : uint8_t {
    DaxoMutexTypeNormal,
    DaxoMutexTypeRecursive,  ///< The holder may take it again; it is free after as many releases.
};

DaxoMutex* daxo_mutex_alloc(DaxoMutexType type);
void daxo_mutex_free(DaxoMutex* mutex);

/// `DaxoStatusErrorTimeout` when `timeout` has passed; `DaxoStatusErrorResource` when it is 0.
DaxoStatus daxo_mutex_acquire(DaxoMutex* mutex, uint32_t timeout);

/// `DaxoStatusErrorResource` when the caller does not hold it.
DaxoStatus daxo_mutex_release(DaxoMutex* mutex);

/// The holder, or null. Any context.
DaxoThreadId daxo_mutex_get_owner(DaxoMutex* mutex);
