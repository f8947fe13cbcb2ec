#include "lib/daxo/core/memmgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/heap.h"
#include "lib/daxo/core/intrusive_list.h"
#include "lib/daxo/core/task.h"
#include "targets/k21/daxo_hal/daxo_hal_memory.h"

namespace {

using daxo::Heap;
using daxo::SwitchLock;

constexpr size_t kReserveBytes = 128 * 1024;
constexpr uint32_t kUntraced = 0;

// A block's tag holds the trace of the thread that made it and the span it was made in.
constexpr uint32_t kSpanBits = 4;
constexpr uint32_t kTraceBits = 29 - kSpanBits;
static_assert(Heap::kMaxTag == (1u << (kTraceBits + kSpanBits)) - 1);
constexpr uint32_t kMaxTraceTag = (1u << kTraceBits) - 1;
constexpr uint32_t kNoSpan = 0;
constexpr uint32_t kMaxSpan = (1u << kSpanBits) - 1;

constexpr uint32_t trace_of(uint32_t tag) {
    return tag & kMaxTraceTag;
}

constexpr uint32_t span_of(uint32_t tag) {
    return tag >> kTraceBits;
}

/// A traced thread's blocks carry its tag, so whoever frees one can settle the balance.
struct Trace {
    DaxoThreadId thread;
    uint32_t tag;
    size_t balance = 0;
    daxo::ListLink<Trace> link{};
};

constinit Heap heap;
constinit daxo::IntrusiveList<Trace, &Trace::link> traces;
uint32_t last_tag;

/// The span that new blocks join, and the last one begun, whose blocks are counted.
uint32_t open_span = kNoSpan;
uint32_t counted_span = kNoSpan;
size_t span_held = 0;

Trace* find_trace(DaxoThreadId thread) {
    return traces.find([=](const Trace& trace) { return trace.thread == thread; });
}

[[gnu::always_inline]] inline void check_context() {
    daxo_check(!cpu_in_interrupt(), "memmgt in ISR");
}

void* allocate(size_t size, size_t& unclear) {
    SwitchLock lock;
    if (!heap.ready()) {
        const DaxoHalMemoryRegion* region = daxo_hal_memory_get_region(0);
        daxo_check(region);
        heap.init(region->start, region->size_bytes);
    }

    Trace* trace = traces.empty() ? nullptr : find_trace(daxo::Task::current());
    const uint32_t tag = open_span << kTraceBits | (trace ? trace->tag : kUntraced);
    void* pointer = heap.allocate(size, tag, unclear);
    if (pointer && trace) trace->balance += Heap::charge_for(size);
    if (pointer && open_span != kNoSpan) span_held += Heap::charge_for(size);
    return pointer;
}

}  // namespace

void* pvPortMalloc(size_t size) {
    check_context();
    size_t unclear;
    void* pointer = allocate(size, unclear);
    daxo_check(pointer, size == 0 ? "malloc(0)" : "out of memory");
    // What blocks held before was wiped as they were freed; a block that reaches past it is
    // cleared here, outside the lock, its padding too.
    if (unclear == 0) return pointer;
    cpu_unpoison(pointer, unclear);
    memset(pointer, 0, unclear);
    cpu_poison(static_cast<std::byte*>(pointer) + size, unclear - size);
    return pointer;
}

void vPortFree(void* pointer) {
    check_context();
    if (!pointer) return;

    const Heap::BlockInfo block = heap.inspect(pointer);
    cpu_unpoison(pointer, block.capacity);
    memset(pointer, 0, block.capacity);

    SwitchLock lock;
    const uint32_t traced = trace_of(block.tag);
    if (Trace* trace = traces.find([&](const Trace& t) { return t.tag == traced; })) {
        trace->balance -= block.charge;
    }
    if (span_of(block.tag) == counted_span && counted_span != kNoSpan) span_held -= block.charge;
    heap.release(pointer);
}

void* memmgr_realloc(void* pointer, size_t size) {
    void* moved = size > 0 ? pvPortMalloc(size) : nullptr;
    if (pointer && moved) {
        const size_t capacity = heap.inspect(pointer).capacity;
        cpu_unpoison(pointer, capacity);
        memcpy(moved, pointer, std::min(capacity, size));
    }
    vPortFree(pointer);
    return moved;
}

size_t memmgr_get_free_heap() {
    return heap.free_bytes();
}

size_t memmgr_get_total_heap() {
    return heap.total();
}

size_t memmgr_get_minimum_free_heap() {
    return heap.minimum_free_bytes();
}

size_t xPortGetFreeHeapSize() {
    return memmgr_get_free_heap();
}

size_t xPortGetTotalHeapSize() {
    return memmgr_get_total_heap();
}

size_t xPortGetMinimumEverFreeHeapSize() {
    return memmgr_get_minimum_free_heap();
}

size_t memmgr_heap_get_max_free_block() {
    SwitchLock lock;
    return heap.largest_free_block();
}

bool memmgr_can_allocate(size_t size) {
    return memmgr_can_allocate_parts(size, size);
}

bool memmgr_can_allocate_parts(size_t total, size_t largest_part) {
    SwitchLock lock;
    if (total == 0 || largest_part > total || total > heap.free_bytes()) return false;
    return Heap::charge_for(total) + kReserveBytes <= heap.free_bytes() &&
           Heap::charge_for(largest_part) <= heap.largest_free_block();
}

void memmgr_heap_printf_free_blocks() {
    // Printing may wait and allocate, so it works from a copy.
    std::vector<Heap::FreeBlock> blocks;
    {
        SwitchLock lock;
        blocks.resize(heap.list_free_blocks(nullptr, 0) + 1);
        blocks.resize(heap.list_free_blocks(blocks.data(), blocks.size()));
    }
    for (const auto& block : blocks) printf("A %p S %zu\r\n", block.address, block.size);
}

void* memmgr_alloc_from_pool(size_t size) {
    void* pointer = daxo_hal_memory_alloc(size);
    return pointer ? pointer : pvPortMalloc(size);
}

size_t memmgr_pool_get_free() {
    return daxo_hal_memory_get_free();
}

size_t memmgr_pool_get_max_block() {
    return daxo_hal_memory_max_pool_block();
}

void memmgr_heap_enable_thread_trace(DaxoThreadId thread_id) {
    SwitchLock lock;
    daxo_check(!find_trace(thread_id));
    // Not `new`: the record must not be charged to a caller who is traced itself.
    void* memory = heap.allocate(sizeof(Trace), kUntraced);
    daxo_check(memory, "out of memory");
    last_tag = last_tag % kMaxTraceTag + 1;
    traces.push_front(*new (memory) Trace{.thread = thread_id, .tag = last_tag});
}

void memmgr_heap_disable_thread_trace(DaxoThreadId thread_id) {
    SwitchLock lock;
    Trace* trace = find_trace(thread_id);
    daxo_check(trace);
    traces.remove(*trace);
    vPortFree(trace);
}

size_t memmgr_heap_get_thread_memory(DaxoThreadId thread_id) {
    SwitchLock lock;
    const Trace* trace = find_trace(thread_id);
    return trace ? trace->balance : SIZE_MAX;
}

void memmgr_heap_span_begin() {
    SwitchLock lock;
    // Spans are numbered round from 1 to 15, so a block would be counted again only if it outlived
    // fifteen newer spans.
    counted_span = open_span = counted_span % kMaxSpan + 1;
    span_held = 0;
}

void memmgr_heap_span_end() {
    SwitchLock lock;
    open_span = kNoSpan;
}

size_t memmgr_heap_span_held() {
    return span_held;
}
