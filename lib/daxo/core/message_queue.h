/// A queue of fixed-size messages, copied in and out.
///
/// Put, get and peek answer `DaxoStatusErrorTimeout` when a non-zero timeout has passed and
/// `DaxoStatusErrorResource` when they would not wait. An interrupt may call them with timeout 0.
#pragma once

#include "lib/daxo/core/base.h"

struct DaxoMessageQueue;

/// Neither number may be 0.
DaxoMessageQueue* daxo_message_queue_alloc(uint32_t message_count, uint32_t message_size);

/// No event loop may be subscribed.
void daxo_message_queue_free(DaxoMessageQueue* queue);

DaxoStatus daxo_message_queue_put(DaxoMessageQueue* queue, const void* message, uint32_t timeout);
DaxoStatus daxo_message_queue_get(DaxoMessageQueue* queue, void* message, uint32_t timeout);

/// Copies the front message and leaves it there.
DaxoStatus daxo_message_queue_peek(DaxoMessageQueue* queue, void* message, uint32_t timeout);

/// Messages waiting, and free slots. Any context.
uint32_t daxo_message_queue_get_count(DaxoMessageQueue* queue);
uint32_t daxo_message_queue_get_space(DaxoMessageQueue* queue);

/// Drops every message. `DaxoStatusErrorISR` outside a thread.
DaxoStatus daxo_message_queue_reset(DaxoMessageQueue* queue);
