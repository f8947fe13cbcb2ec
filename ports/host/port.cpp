#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "ports/host/fiber.h"
#include "ports/scheduler.h"

uint32_t __daxo_check_registers[kCpuSavedRegisterCount];
const char* __daxo_check_message;

extern "C" char __stop_firmware_flash[];

static_assert(offsetof(MachineRegisters, primask) == 0, "crash_entry.S sets it");

namespace {

// Where the heap lies on the chip when static data takes all the room that it is allowed.
constexpr uintptr_t kHeapEnd = 0x2027'0000 - 4096;
constexpr size_t kHeapSize = 2'251'264;

/// Lies at the top of a task's declared stack. The task itself runs on its fiber's.
struct Task {
    Fiber* fiber;
    TaskFunction_t entry;
    void* parameter;
    StackType_t* declared_stack;
    const char* first_frame;
};

Task* running_task;

Task* task_at(volatile StackType_t* top) {
    return reinterpret_cast<Task*>(const_cast<StackType_t*>(top));
}

/// Marks the declared stack, so that the kernel's watermark is an estimate of the chip's: half of
/// the host's depth, as saved registers and pointers are twice as wide here.
void mark_stack_depth(Task& task) {
    const auto* frame = static_cast<const char*>(__builtin_frame_address(0));
    const ptrdiff_t words = (task.first_frame - frame) / 2 / ptrdiff_t{sizeof(StackType_t)};
    auto* top = reinterpret_cast<StackType_t*>(&task);
    if (words > 0) *(top - std::min(words, top - task.declared_stack)) = 0;
}

void run_task(void* context) {
    auto* task = static_cast<Task*>(context);
    task->first_frame = static_cast<const char*>(__builtin_frame_address(0));
    machine_return_to_thread();
    task->entry(task->parameter);
    vAssertCalled();
}

void enter_current_task() {
    running_task = task_at(*pxCurrentTCB);
    machine_registers.basepri = 0;
    fiber_switch(running_task->fiber);
}

}  // namespace

StackType_t* pxPortInitialiseStack(StackType_t* top, TaskFunction_t entry, void* parameter) {
    Task* task = task_at(top) - 1;
    *task = {.fiber = fiber_create(run_task, task), .entry = entry, .parameter = parameter};
    return reinterpret_cast<StackType_t*>(task);
}

void port_task_created(volatile StackType_t* top, StackType_t* stack) {
    task_at(top)->declared_stack = stack;
}

void port_task_deleted(volatile StackType_t* top) {
    fiber_destroy(task_at(top)->fiber);
}

void port_start_first_task() {
    machine_registers.primask = false;
    enter_current_task();
    __builtin_unreachable();
}

void PendSV_Handler() {
    const int error_number = errno;
    machine_registers.basepri = configMAX_SYSCALL_INTERRUPT_PRIORITY;
    vTaskSwitchContext();
    enter_current_task();
    errno = error_number;
}

void SVC_Handler() {}

uint32_t port_raise_mask() {
    if (running_task && !cpu_in_interrupt()) mark_stack_depth(*running_task);
    const uint32_t previous = machine_registers.basepri;
    machine_registers.basepri = configMAX_SYSCALL_INTERRUPT_PRIORITY;
    return previous;
}

uint32_t port_hold_switch() {
    if (running_task && !cpu_in_interrupt()) mark_stack_depth(*running_task);
    const uint32_t previous = machine_registers.basepri;
    // As the core's BASEPRI_MAX: only a more urgent level than the mask in place is taken.
    if (port_switch_level != 0 && (previous == 0 || port_switch_level < previous)) {
        machine_registers.basepri = port_switch_level;
    }
    return previous;
}

void port_restore_mask(uint32_t mask) {
    machine_registers.basepri = mask;
    machine_step();
}

void port_pend_switch() {
    cpu_store<uint32_t>(kIcsrAddress, kIcsrPendSvSet);
}

void cpu_mask_interrupts() {
    machine_registers.primask = true;
}

void cpu_unmask_interrupts() {
    machine_registers.primask = false;
    machine_step();
}

bool cpu_interrupts_masked() {
    return machine_registers.primask;
}

uint32_t cpu_active_exception() {
    return machine_registers.ipsr;
}

void cpu_wait_for_interrupt() {
    machine_wait_for_interrupt();
}

// One host thread runs everything, and each access has taken effect when its call returns.
void cpu_memory_barrier() {}
void cpu_synchronize() {}

void cpu_jump(uintptr_t vector_table) {
    machine_jump(static_cast<uint32_t>(vector_table));
}

// The image may cover memory that the heap has poisoned.
CPU_UNCHECKED void cpu_move_image(uintptr_t destination, const void* source, size_t size) {
    auto* to = reinterpret_cast<volatile uint8_t*>(destination);
    const auto* from = static_cast<const volatile uint8_t*>(source);
    if (to < from) {
        for (size_t i = 0; i < size; ++i) to[i] = from[i];
    } else {
        for (size_t i = size; i-- > 0;) to[i] = from[i];
    }
}

void cpu_halt(bool) {
    machine_halt();
}

CpuMemory cpu_heap_memory() {
    return {reinterpret_cast<void*>(kHeapEnd - kHeapSize), kHeapSize};
}

uintptr_t cpu_image_end() {
    return reinterpret_cast<uintptr_t>(__stop_firmware_flash);
}
