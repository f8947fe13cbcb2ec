/// The memory that the heap is made of.
#pragma once

#include <cstddef>
#include <cstdint>

struct DaxoHalMemoryRegion {
    void* start;
    size_t size_bytes;
};

enum DaxoHalMemoryHeapTrackMode : unsigned {
    DaxoHalMemoryHeapTrackModeNone,
    DaxoHalMemoryHeapTrackModeMain,
    DaxoHalMemoryHeapTrackModeTree,
    DaxoHalMemoryHeapTrackModeAll,
};

/// Index 0 is the heap; any other stops the system. Callable before the early start.
const DaxoHalMemoryRegion* daxo_hal_memory_get_region(uint32_t index);

/// This board has no memory pool beside the heap: null, 0 and 0.
void* daxo_hal_memory_alloc(size_t size);
size_t daxo_hal_memory_get_free();
size_t daxo_hal_memory_max_pool_block();

DaxoHalMemoryHeapTrackMode daxo_hal_memory_get_heap_track_mode();
