#include <cerrno>

#include "ports/scheduler.h"

uint32_t __daxo_check_registers[kCpuSavedRegisterCount];
const char* __daxo_check_message;

namespace {

/// A task's stack while it does not run. With the FPU in use, s16 to s31 follow `exc_return` and
/// the core adds s0 to s15 and FPSCR behind `xpsr`.
struct SavedContext {
    StackType_t* stack_limit;
    int error_number;
    uint32_t r4_to_r11[8];
    uint32_t exc_return;
    // Stacked by the core.
    void* r0;
    uint32_t r1_to_r3_and_r12[4];
    void (*lr)();
    uintptr_t pc;
    uint32_t xpsr;
};

constexpr uint32_t kExcReturnWithoutFpu = 1u << 4;
constexpr uint32_t kXpsrThumb = 1u << 24;

}  // namespace

StackType_t* pxPortInitialiseStack(StackType_t* top, TaskFunction_t entry, void* parameter) {
    auto* context = reinterpret_cast<SavedContext*>(top) - 1;
    *context = {.exc_return = kExcReturnWithoutFpu,
                .r0 = parameter,
                .lr = vAssertCalled,
                .pc = reinterpret_cast<uintptr_t>(entry) & ~uintptr_t{1},
                .xpsr = kXpsrThumb};
    return reinterpret_cast<StackType_t*>(context);
}

/// Returns where the registers of the task that runs next lie. Called by switch.S.
extern "C" StackType_t* port_enter_task() {
    StackType_t* stack = *pxCurrentTCB;
    // A frame that is larger than the MPU's guard would step over that. This limit catches it.
    asm volatile("msr psplim, %0" : : "r"(*stack++));
    errno = static_cast<int>(*stack++);
    port_restore_mask(0);
    return stack;
}

/// The same, after putting away the task whose registers lie at `stack`.
extern "C" StackType_t* port_switch_task(StackType_t* stack) {
    *--stack = static_cast<StackType_t>(errno);
    asm volatile("mrs %0, psplim" : "=r"(*--stack));
    *pxCurrentTCB = stack;
    port_raise_mask();
    vTaskSwitchContext();
    return port_enter_task();
}

void port_task_created(volatile StackType_t* top, StackType_t* stack) {
    reinterpret_cast<volatile SavedContext*>(top)->stack_limit = stack;
}

void port_task_deleted(volatile StackType_t*) {}

void port_pend_switch() {
    cpu_store<uint32_t>(kIcsrAddress, kIcsrPendSvSet);
    cpu_synchronize();
}

void cpu_mask_interrupts() {
    asm volatile("cpsid i" ::: "memory");
}

void cpu_unmask_interrupts() {
    asm volatile("cpsie i\n isb" ::: "memory");
}

void cpu_wait_for_interrupt() {
    asm volatile("dsb\n wfi" ::: "memory");
}

void cpu_memory_barrier() {
    asm volatile("dmb" ::: "memory");
}

void cpu_synchronize() {
    asm volatile("dsb\n isb" ::: "memory");
}

void cpu_jump(uintptr_t vector_table) {
    asm volatile("msr basepri, %0\n msr control, %0\n isb\n msr msp, %1\n bx %2"
                 :
                 : "r"(0), "r"(cpu_load<uint32_t>(vector_table)),
                   "r"(cpu_load<uint32_t>(vector_table + 4))
                 : "memory");
    __builtin_unreachable();
}

// Registers only: the copy may overwrite every variable, and the stack if the caller is careless.
// Forwards when the destination lies below the source, backwards otherwise; by words when both
// addresses and the size allow it.
asm(R"(
    .pushsection .text.cpu_move_image, "ax", %progbits
    .global cpu_move_image
    .type cpu_move_image, %function
    .thumb_func
cpu_move_image:
    orr r3, r0, r1
    orr r3, r3, r2
    cmp r0, r1
    beq 9f
    bhi 5f
    tst r3, #3
    bne 2f
1:  cbz r2, 9f
    ldr r3, [r1], #4
    str r3, [r0], #4
    subs r2, r2, #4
    b 1b
2:  cbz r2, 9f
    ldrb r3, [r1], #1
    strb r3, [r0], #1
    subs r2, r2, #1
    b 2b
5:  add r0, r0, r2
    add r1, r1, r2
    tst r3, #3
    bne 7f
6:  cbz r2, 9f
    ldr r3, [r1, #-4]!
    str r3, [r0, #-4]!
    subs r2, r2, #4
    b 6b
7:  cbz r2, 9f
    ldrb r3, [r1, #-1]!
    strb r3, [r0, #-1]!
    subs r2, r2, #1
    b 7b
9:  bx lr
    .size cpu_move_image, . - cpu_move_image
    .popsection
)");
