#include "targets/k21/daxo_hal/daxo_hal_memory.h"

#include "lib/daxo/daxo.h"
#include "ports/cpu.h"

const DaxoHalMemoryRegion* daxo_hal_memory_get_region(uint32_t index) {
    static DaxoHalMemoryRegion heap;
    daxo_check(index == 0);
    const CpuMemory memory = cpu_heap_memory();
    heap = {memory.start, memory.size};
    return &heap;
}

void* daxo_hal_memory_alloc(size_t) {
    return nullptr;
}

size_t daxo_hal_memory_get_free() {
    return 0;
}

size_t daxo_hal_memory_max_pool_block() {
    return 0;
}

DaxoHalMemoryHeapTrackMode daxo_hal_memory_get_heap_track_mode() {
    return DaxoHalMemoryHeapTrackModeNone;
}
