/*
 * Lets the runtime run on an emulated board. A hardware timer serves as cycle counter, SysTick
 * gives the tick, and semihosting traps carry console output and the exit status to the host.
 * `init` has to run before cycle counts or ticks mean anything.
 */
#include "tests/cortex/board.h"

#include "lib/daxo/daxo.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "targets/k21/daxo_hal/vectors.h"

namespace {

constexpr uint32_t kCyclesPerUs = 20;
constexpr uintptr_t kFlashBase = 0x1000'0000;

/// Counts down at the core's clock. QEMU's core has no cycle counter.
struct TimerRegisters {
    Register CTRL;
    Register VALUE;
    Register RELOAD;
};
constexpr Block<TimerRegisters> TIMER0{0x5000'0000};

enum Semihosting : uint32_t { kWriteCharacter = 0x03, kExit = 0x18 };
constexpr uintptr_t kExitSuccess = 0x20026;
constexpr uintptr_t kExitFailure = 0x20023;

void semihost(Semihosting operation, uintptr_t argument) {
    register uint32_t r0 asm("r0") = operation;
    // Semihosting expects the operation in r0 and its argument in r1, and returns its result in
    // r0. The memory clobber makes the compiler store a character before the host reads it.
    register uintptr_t r1 asm("r1") = argument;
    asm volatile("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
}

}  // namespace

namespace board {

void init() {
    TIMER0->RELOAD.write(UINT32_MAX);
    TIMER0->CTRL.write(1);
    // The counter passes through zero, so a period is one cycle longer than the load value: 19999
    // gives 20000 cycles, or 1 ms.
    SYSTICK->LOAD.write(kCyclesPerUs * 1000 - 1);
    SYSTICK->CTRL.write(SYSTICK_CTRL_ENABLE | SYSTICK_CTRL_TICKINT | SYSTICK_CTRL_CLKSOURCE);
    // Without these bits the faults would escalate to HardFault, and a crash report could not name
    // a UsageFault.
    SCB->SHCSR.set(SCB_SHCSR_MEMFAULTENA | SCB_SHCSR_BUSFAULTENA | SCB_SHCSR_USGFAULTENA);
}

void print(std::string_view text) {
    // The operation takes the character's address, not its value, hence the reference.
    for (const char& c : text) semihost(kWriteCharacter, reinterpret_cast<uintptr_t>(&c));
}

void reset() {
    scb_request_reset();
}

void exit(bool success) {
    for (;;) semihost(kExit, success ? kExitSuccess : kExitFailure);
}

}  // namespace board

uint32_t daxo_hal_cpu_get_cycle_count() {
    // Inverting turns the down-counter into an up-counter: a value of 0xFFFFFFF0 reads as 15.
    return ~TIMER0->VALUE.read();
}

uint32_t daxo_hal_cpu_get_cycles_per_us() {
    return kCyclesPerUs;
}

size_t daxo_hal_flash_get_base() {
    return kFlashBase;
}

const void* daxo_hal_flash_get_free_end_address() {
    return reinterpret_cast<const void*>(cpu_image_end());
}

void daxo_hal_cortex_system_reset() {
    daxo_hal_power_reset();
}

bool daxo_crash_handler(bool) {
    return true;
}

void daxo_hal_debug_enable() {}
void daxo_hal_nvm_set_fault_data(uint32_t) {}
void daxo_hal_gpio_dispatch(unsigned) {}
