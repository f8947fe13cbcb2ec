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

/// Takes what became pending while a mask was raised.
void machine_step();

/// The firmware's own code takes what the chip spends on each basic block off this as the block
/// starts, in hundredths of a cycle (ports/host/charge_blocks.py), and calls `machine_charge_work`
/// once none is left. That charges the work in device time and takes pending interrupts, as an
/// access does.
extern int64_t machine_work_left;
void machine_charge_work();

/// The cycles that the firmware's own code has been charged since the simulator started.
uint64_t machine_work_cycles();

/// Notes that the firmware's code passed `mark` (`cpu_mark_work`).
void machine_mark_work(const char* mark);

void machine_wait_for_interrupt();

/// Ends the PendSV in which a task is entered for the first time, since that call never returns.
void machine_return_to_thread();

/// The firmware does nothing more until the next reset.
[[noreturn]] void machine_halt();
[[noreturn]] void machine_jump(uint32_t vector_table);
}
