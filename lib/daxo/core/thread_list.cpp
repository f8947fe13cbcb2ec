#include "lib/daxo/core/thread_list.h"

#include <memory>
#include <string>
#include <vector>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/kernel.h"
#include "lib/daxo/core/memmgr.h"
#include "lib/daxo/core/task.h"
#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"

namespace {

/// Above this a share comes from a counter that wrapped or was started anew.
constexpr float kMaxCrediblePercent = 200;

struct Entry : DaxoThreadListItem {
    std::string name_copy;
    std::string app_id_copy;
};

/// A wrapping counter as the last two refreshes saw it.
struct Counter {
    void advance(uint32_t value) {
        delta = value - current;
        current = value;
    }

    uint32_t current = 0;
    uint32_t delta = 0;
};

/// The kernel's list calls the running task ready, and every wait without a timeout suspended.
eTaskState true_state(const TaskStatus_t& status) {
    const eTaskState state = eTaskGetState(status.xHandle);
    return state == eSuspended && daxo::Task::from(status.xHandle)->awaited ? eBlocked : state;
}

void refresh(Entry& entry, const TaskStatus_t& status, uint32_t tick) {
    daxo::Task* task = daxo::Task::from(status.xHandle);
    const size_t heap = memmgr_heap_get_thread_memory(task);

    entry.name = entry.name_copy.assign(task->name()).c_str();
    entry.app_id = entry.app_id_copy.assign(daxo_thread_get_appid(task)).c_str();
    entry.priority = static_cast<DaxoThreadPriority>(status.uxCurrentPriority);
    entry.stack_address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(status.pxStackBase));
    entry.heap = heap == SIZE_MAX ? 0 : heap;
    entry.stack_size = task->stack_size;
    entry.stack_min_free = status.usStackHighWaterMark * sizeof(StackType_t);
    entry.state = daxo_thread_state_name(true_state(status));
    entry.counter_previous = entry.counter_current;
    entry.counter_current = status.ulRunTimeCounter;
    entry.tick = tick;
}

float cpu_percent(const Entry& entry, uint32_t runtime) {
    if (entry.counter_previous == 0 || entry.counter_current == 0 || runtime == 0) return 0;
    const float percent = static_cast<float>(entry.counter_current - entry.counter_previous) /
                          static_cast<float>(runtime) * 100;
    return percent > kMaxCrediblePercent ? 0 : percent;
}

}  // namespace

struct DaxoThreadList {
    std::vector<std::unique_ptr<Entry>> entries;
    Counter runtime;
    Counter isr_time;
};

DaxoThreadList* daxo_thread_list_alloc() {
    return new DaxoThreadList;
}

void daxo_thread_list_free(DaxoThreadList* list) {
    daxo_check(list);
    delete list;
}

size_t daxo_thread_list_size(const DaxoThreadList* list) {
    daxo_check(list);
    return list->entries.size();
}

DaxoThreadListItem* daxo_thread_list_get_at(DaxoThreadList* list, size_t position) {
    daxo_check(position < daxo_thread_list_size(list));
    return list->entries[position].get();
}

DaxoThreadListItem* daxo_thread_list_get_or_insert(DaxoThreadList* list, DaxoThreadId thread) {
    daxo_check(list);
    for (const auto& entry : list->entries) {
        if (entry->thread == thread) return entry.get();
    }
    Entry* entry = list->entries.emplace_back(std::make_unique<Entry>()).get();
    entry->thread = thread;
    return entry;
}

void daxo_thread_list_process(DaxoThreadList* list, uint32_t runtime, uint32_t tick) {
    daxo_check(list);
    list->runtime.advance(runtime);
    list->isr_time.advance(daxo_hal_interrupt_get_time_in_isr_total());

    std::erase_if(list->entries, [=](const auto& entry) { return entry->tick != tick; });
    for (const auto& entry : list->entries) entry->cpu = cpu_percent(*entry, list->runtime.delta);
}

bool daxo_thread_enumerate(DaxoThreadList* list) {
    daxo_check(list && !cpu_in_interrupt());

    daxo::SchedulerLock lock;
    const uint32_t tick = daxo_get_tick();
    // The last refresh may have had the same tick.
    for (const auto& entry : list->entries) entry->tick = tick - 1;

    std::vector<TaskStatus_t> statuses(uxTaskGetNumberOfTasks());
    uint32_t runtime = 0;
    statuses.resize(uxTaskGetSystemState(statuses.data(), statuses.size(), &runtime));
    for (const TaskStatus_t& status : statuses) {
        auto* entry = static_cast<Entry*>(daxo_thread_list_get_or_insert(list, status.xHandle));
        refresh(*entry, status, tick);
    }
    daxo_thread_list_process(list, runtime, tick);
    return true;
}

float daxo_thread_list_get_isr_time(const DaxoThreadList* list) {
    daxo_check(list);
    if (list->runtime.delta == 0) return 0;
    return static_cast<float>(list->isr_time.delta) / static_cast<float>(list->runtime.delta);
}
