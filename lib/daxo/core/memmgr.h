/// The firmware's one heap. `malloc`, `new` and their kin all end here.
///
/// Memory comes zero-filled and 8-aligned, and is wiped when freed. An allocation never returns
/// null: exhaustion, a size of 0 and a call from an interrupt each stop the system.
#pragma once

#include "lib/daxo/core/base.h"

/// Byte counts include the 8-byte header of each block.
size_t memmgr_get_free_heap();
size_t memmgr_get_total_heap();
size_t memmgr_get_minimum_free_heap();
size_t memmgr_heap_get_max_free_block();

/// True when `size` bytes can be had now and 128 KiB would be left for everybody else. Ask this
/// before allocating for a length that came from a file or a peer. False for 0.
bool memmgr_can_allocate(size_t size);

/// The same for `total` bytes that come in several blocks, none larger than `largest_part`.
bool memmgr_can_allocate_parts(size_t total, size_t largest_part);

/// The firmware's `realloc`. It always moves the block; a size of 0 frees it and returns null.
void* memmgr_realloc(void* pointer, size_t size);

/// Prints the address and size of each free block on the calling thread's standard output.
void memmgr_heap_printf_free_blocks();

/// Memory that is never freed: from the board's pool if it has one, else from the heap.
void* memmgr_alloc_from_pool(size_t size);
size_t memmgr_pool_get_free();
size_t memmgr_pool_get_max_block();

/// Starts and stops recording a thread's allocations. Starting or stopping twice crashes.
void memmgr_heap_enable_thread_trace(DaxoThreadId thread_id);
void memmgr_heap_disable_thread_trace(DaxoThreadId thread_id);

/// The bytes that a traced thread allocated and nobody has freed; SIZE_MAX if it is not traced.
size_t memmgr_heap_get_thread_memory(DaxoThreadId thread_id);

/// Counts what the blocks made from `memmgr_heap_span_begin` to `memmgr_heap_span_end` still hold,
/// whichever thread made them and whoever frees them. Work that keeps nothing leaves the count at 0
/// once it is done, however the rest of the system's allocations come and go meanwhile, so a leak
/// check need not catch every other thread at rest. Beginning a span forgets the last one.
void memmgr_heap_span_begin();
void memmgr_heap_span_end();

/// The bytes, headers included, that the blocks of the last span still hold.
size_t memmgr_heap_span_held();

/// The same heap under the kernel's names.
extern "C" {
void* pvPortMalloc(size_t size);
void vPortFree(void* pointer);
size_t xPortGetFreeHeapSize();
size_t xPortGetTotalHeapSize();
size_t xPortGetMinimumEverFreeHeapSize();
}
