/// The processor, as far as code above the ports needs it.
///
/// `ports/cortex-m33` implements this with instructions, `ports/host` with calls into the simulated
/// core. Everything else that the firmware does to the chip is a register access.
#pragma once

#include <cstddef>
#include <cstdint>

/// Sets PRIMASK: nothing but NMI and faults is taken until `cpu_unmask_interrupts`. Does not nest.
void cpu_mask_interrupts();
void cpu_unmask_interrupts();
bool cpu_interrupts_masked();

/// The number of the exception being handled (IPSR); 0 in a thread.
uint32_t cpu_active_exception();

inline bool cpu_in_interrupt() {
    return cpu_active_exception() != 0;
}

/// Sleeps until an interrupt is pending (WFI).
void cpu_wait_for_interrupt();

/// Orders memory accesses around this point (DMB).
void cpu_memory_barrier();

/// Completes every access and refetches what follows (DSB, ISB).
void cpu_synchronize();

/// Continues in the image whose vector table is at `vector_table`, privileged and on its stack.
[[noreturn]] void cpu_jump(uintptr_t vector_table);

/// Copies `size` bytes as memmove does, also between ranges that overlap, with code in flash and
/// with no memory but the two ranges: for an image that takes the place of the firmware's own
/// variables just before `cpu_jump`.
extern "C" void cpu_move_image(uintptr_t destination, const void* source, size_t size);

/// r0 to r11, then the link register.
inline constexpr size_t kCpuSavedRegisterCount = 13;

extern "C" {

/// What `cpu_crash` saved. The host port puts x86-64 registers in their places.
extern uint32_t __daxo_check_registers[kCpuSavedRegisterCount];
extern const char* __daxo_check_message;

/// The runtime's crash report. Entered by `cpu_crash` only.
[[noreturn]] void __daxo_crash_implementation();
}

/// Masks interrupts, saves `message` and the registers as the caller has them, and continues in
/// `__daxo_crash_implementation`.
[[noreturn]] inline void cpu_crash(const char* message);

/// Stops for good with r0 to r11 as `cpu_crash` saved them, at a breakpoint if `debugger`.
extern "C" [[noreturn]] void cpu_halt(bool debugger);

/// A point in the firmware's work, for the simulated device's benches: the board's `work_marks`
/// holds how often each `mark` was passed and the cycles charged the last few times that it was. A
/// bench's window so starts or ends where the code does, to the cycle. Nothing on the chip.
inline void cpu_mark_work(const char* mark);

/// The RAM between the static data and the start-up stack.
struct CpuMemory {
    void* start;
    size_t size;
};
CpuMemory cpu_heap_memory();

/// The first address behind the image in flash.
uintptr_t cpu_image_end();

/// Tells AddressSanitizer which memory must not be touched. Nothing in any other build.
inline void cpu_poison(const void* start, size_t size);
inline void cpu_unpoison(const void* start, size_t size);

/// How much more room the same data and stack frames take on a port than on the chip, for budgets
/// measured there: `kCpuDataScale` and `kCpuStackScale`, defined by the port.
struct CpuScale {
    size_t numerator;
    size_t denominator;

    constexpr size_t operator()(size_t chip_bytes) const {
        return chip_bytes * numerator / denominator;
    }
};

/// The inline functions above, and those of the others that a port makes inline (on the chip
/// `cpu_interrupts_masked` and `cpu_active_exception`); `cpu_load<T>(address)` and
/// `cpu_store<T>(address, value)`, which are one register access each; and `CPU_UNCHECKED`, the
/// attribute for functions that may touch poisoned memory.
#include "cpu_inline.h"

/// What a port expects of the target.
///
/// `firmware_main` is called at reset, once static data is in place, and never returns.
/// `kVectorTable` holds the handlers of exceptions 2 (NMI) and up; its PendSV and SVC entries are
/// the two handlers below.
using CpuHandler = void (*)();
inline constexpr size_t kCpuFirstVector = 2;
inline constexpr size_t kCpuExceptionCount = 148;

struct CpuVectorTable {
    CpuHandler handlers[kCpuExceptionCount - kCpuFirstVector];

    constexpr CpuHandler& operator[](size_t exception) {
        return handlers[exception - kCpuFirstVector];
    }
};

extern "C" {
[[noreturn]] void firmware_main();
[[gnu::section(".rodata.vectors")]] extern const CpuVectorTable kVectorTable;
void PendSV_Handler();
void SVC_Handler();
}
