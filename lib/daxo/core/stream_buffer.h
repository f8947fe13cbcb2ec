/// A byte stream from one writer to one reader. Either may be an interrupt, which never waits.
#pragma once

#include "lib/daxo/core/base.h"

struct DaxoStreamBuffer;

/// A waiting reader or event loop is woken once `trigger_level` bytes are there (0 counts as 1).
DaxoStreamBuffer* daxo_stream_buffer_alloc(size_t size, size_t trigger_level);

/// No event loop may be subscribed.
void daxo_stream_buffer_free(DaxoStreamBuffer* stream);

/// Waits up to `timeout` for room for the whole chunk (for an empty buffer, if the chunk is larger
/// than that), then writes what fits. Returns the bytes written.
size_t daxo_stream_buffer_send(DaxoStreamBuffer* stream, const void* data, size_t length,
                               uint32_t timeout);

/// Reads up to `length` bytes. Waits, up to `timeout`, only when the buffer is empty.
size_t daxo_stream_buffer_receive(DaxoStreamBuffer* stream, void* data, size_t length,
                                  uint32_t timeout);

/// Copies the oldest byte without taking it; false when there is none. Never waits. The reader's.
bool daxo_stream_buffer_peek(DaxoStreamBuffer* stream, uint8_t* byte);

size_t daxo_stream_buffer_bytes_available(DaxoStreamBuffer* stream);
size_t daxo_stream_buffer_spaces_available(DaxoStreamBuffer* stream);

/// Drops every byte. `DaxoStatusError` while a thread is waiting on the buffer.
DaxoStatus daxo_stream_buffer_reset(DaxoStreamBuffer* stream);
