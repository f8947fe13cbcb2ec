/// What the host port needs of a processor. The simulator implements it (sim/chip/core.cpp).
///
/// Every function here takes device time and may take pending interrupts before it returns.
#pragma once

#include <cstdint>

extern "C" {

/// The core's special registers. Call `machine_step` after lowering a mask.
struct MachineRegisters {
    bool primask;
    uint32_t basepri;
    uint32_t ipsr;
};
extern MachineRegisters machine_registers;

/// One bus access of `width` bytes.
uint32_t machine_read(uint32_t address, unsigned width);
void machine_write(uint32_t address, uint32_t value, unsigned width);

/// Stands for the instructions of a short function, such as a kernel call.
void machine_step();

void machine_wait_for_interrupt();

/// Ends the PendSV in which a task is entered for the first time, since that call never returns.
void machine_return_to_thread();

/// The firmware does nothing more until the next reset.
[[noreturn]] void machine_halt();
[[noreturn]] void machine_jump(uint32_t vector_table);
}
