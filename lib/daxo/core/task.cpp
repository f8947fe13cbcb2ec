#include "lib/daxo/core/task.h"

#include <new>

#include "lib/daxo/core/kernel.h"
#include "lib/daxo/core/memmgr.h"

namespace daxo {
namespace {

static_assert(offsetof(Task, control_block) == 0);

constexpr uint32_t kIdleStackBytes = 512;
constexpr uint32_t kTimerStackBytes = 1024;

Task* idle_task;
Task* timer_task;

Task* provide_kernel_task(const char* name, uint32_t stack_size, StaticTask_t** control_block,
                          StackType_t** stack, uint32_t* stack_depth) {
    auto* task = new (memmgr_alloc_from_pool(sizeof(Task))) Task{};
    task->alias = name;
    task->stack_size = stack_size;
    *control_block = &task->control_block;
    *stack = static_cast<StackType_t*>(memmgr_alloc_from_pool(stack_size));
    *stack_depth = stack_size / sizeof(StackType_t);
    return task;
}

}  // namespace

uint32_t Task::notify(Notification which, uint32_t bits) {
    CriticalSection critical;
    if (awaited == which) {
        awaited.reset();
        if (daxo_kernel_is_irq_or_masked()) {
            vTaskNotifyGiveFromISR(this, WokenFlag());
        } else {
            xTaskNotifyGive(this);
        }
    }
    return notifications[static_cast<size_t>(which)] |= bits;
}

std::optional<uint32_t> Task::wait(Notification which, uint32_t bits, uint32_t options,
                                   uint32_t timeout) {
    uint32_t& value = notifications[static_cast<size_t>(which)];
    const uint32_t start = timeout == 0 || timeout == DaxoWaitForever ? 0 : daxo_get_tick();

    // A ring may be for other bits, or left over from a wait that had just timed out.
    for (uint32_t left = timeout;; left = time_left(start, timeout)) {
        {
            CriticalSection critical;
            awaited.reset();
            if (const uint32_t seen = value; flags_satisfy(seen, bits, options)) {
                if (!(options & DaxoFlagNoClear)) value &= ~bits;
                return seen;
            }
            if (left == 0) return std::nullopt;
            awaited = which;
        }
        ulTaskNotifyTake(pdTRUE, left);
    }
}

bool in_idle_task() {
    return idle_task && Task::current() == idle_task;
}

bool in_timer_task() {
    return timer_task && Task::current() == timer_task;
}

uint32_t time_left(uint32_t start, uint32_t timeout) {
    if (timeout == DaxoWaitForever) return timeout;
    const uint32_t elapsed = daxo_get_tick() - start;
    return elapsed < timeout ? timeout - elapsed : 0;
}

extern "C" void vApplicationGetIdleTaskMemory(StaticTask_t** control_block, StackType_t** stack,
                                              uint32_t* stack_depth) {
    idle_task = provide_kernel_task("(-_-)", kIdleStackBytes, control_block, stack, stack_depth);
}

extern "C" void vApplicationGetTimerTaskMemory(StaticTask_t** control_block, StackType_t** stack,
                                               uint32_t* stack_depth) {
    timer_task =
        provide_kernel_task("TimersSrv", kTimerStackBytes, control_block, stack, stack_depth);
}

}  // namespace daxo
