/// A snapshot of every thread. Refreshed twice, it tells how the processor was shared in between.
///
/// A list belongs to one thread. Its items last until the next refresh.
#pragma once

#include "lib/daxo/core/thread.h"

struct DaxoThreadList;

struct DaxoThreadListItem {
    DaxoThreadId thread;
    const char* app_id;           ///< A copy: it outlives the thread.
    const char* name;             ///< Likewise.
    DaxoThreadPriority priority;  ///< With inheritance.
    uint32_t stack_address;
    size_t heap;  ///< Bytes still allocated if the thread is traced, else 0.
    uint32_t stack_size;
    uint32_t stack_min_free;
    const char* state;
    float cpu;  ///< Percent of the time between the last two refreshes.
    uint32_t counter_previous;
    uint32_t counter_current;
    uint32_t tick;  ///< Of the refresh that last saw the thread.
};

DaxoThreadList* daxo_thread_list_alloc();
void daxo_thread_list_free(DaxoThreadList* list);

/// Refreshes the list and returns true. Threads stay in the order in which they were first seen.
bool daxo_thread_enumerate(DaxoThreadList* list);

size_t daxo_thread_list_size(const DaxoThreadList* list);
DaxoThreadListItem* daxo_thread_list_get_at(DaxoThreadList* list, size_t position);

/// The fraction (0 to 1) of the time between the last two refreshes that was spent in interrupts.
float daxo_thread_list_get_isr_time(const DaxoThreadList* list);

/// The two steps of a refresh: find or append a thread's item; then compute the shares and drop the
/// items that were not seen at `tick`.
DaxoThreadListItem* daxo_thread_list_get_or_insert(DaxoThreadList* list, DaxoThreadId thread);
void daxo_thread_list_process(DaxoThreadList* list, uint32_t runtime, uint32_t tick);
