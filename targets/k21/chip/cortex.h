/// The Cortex-M33's own peripherals: interrupt controller, system control, tick timer, memory
/// protection, cycle counter and debug.
#pragma once

#include "targets/k21/chip/register.h"

/// Exception numbers. Interrupt n of the chip is exception `kFirstInterruptException` + n.
enum CortexException : uint8_t {
    CortexExceptionNmi = 2,
    CortexExceptionHardFault = 3,
    CortexExceptionMemManage = 4,
    CortexExceptionBusFault = 5,
    CortexExceptionUsageFault = 6,
    CortexExceptionSecureFault = 7,
    CortexExceptionSvc = 11,
    CortexExceptionDebugMonitor = 12,
    CortexExceptionPendSv = 14,
    CortexExceptionSysTick = 15,
};
// IRQ_EXTI0, number 11, therefore arrives as exception 27.
inline constexpr unsigned kFirstInterruptException = 16;

// The timer counts down from LOAD to 0 and then reloads, so a period of n clocks needs LOAD = n -
// 1. Writing any value to VAL clears it.
struct SysTickRegisters {
    Register CTRL;
    Register LOAD;
    Register VAL;
    Register CALIB;
};
inline constexpr Block<SysTickRegisters> SYSTICK{0xE000E010};
inline constexpr uint32_t SYSTICK_CTRL_ENABLE = bit(0);
inline constexpr uint32_t SYSTICK_CTRL_TICKINT = bit(1);
inline constexpr uint32_t SYSTICK_CTRL_CLKSOURCE = bit(2);

// The arrays are sized to reach the next register bank, not by the interrupts that exist: four
// banks of 0x80 bytes and one of 0x100 put IPR at 0x300. In the set and clear banks a written zero
// does nothing.
struct NvicRegisters {
    Register ISER[32];
    Register ICER[32];
    Register ISPR[32];
    Register ICPR[32];
    Register IABR[64];
    Register IPR[124];
};
static_assert(offsetof(NvicRegisters, IPR) == 0x300);
inline constexpr Block<NvicRegisters> NVIC{0xE000E100};
// Five words of 32 bits cover interrupts 0 to 159.
inline constexpr unsigned kNvicWordCount = 5;
/// The chip implements the upper four bits of a priority: levels 0 (most urgent) to 15.
inline constexpr Field NVIC_PRIORITY_LEVEL{4, 4};

struct ScbRegisters {
    Register CPUID;
    Register ICSR;
    Register VTOR;
    Register AIRCR;
    Register SCR;
    Register CCR;
    Register SHPR[3];
    Register SHCSR;
    Register CFSR;
    Register HFSR;
    Register DFSR;
    Register MMFAR;
    Register BFAR;
};
inline constexpr Block<ScbRegisters> SCB{0xE000ED00};
inline constexpr uint32_t SCB_ICSR_PENDSVSET = bit(28);
inline constexpr uint32_t SCB_ICSR_PENDNMISET = bit(31);
// The processor ignores a write to AIRCR whose upper half does not hold this key.
inline constexpr Field SCB_AIRCR_VECTKEY{16, 16};
inline constexpr uint32_t kScbVectKey = 0x05FA;
inline constexpr uint32_t SCB_AIRCR_SYSRESETREQ = bit(2);
inline constexpr uint32_t SCB_SHCSR_MEMFAULTENA = bit(16);
inline constexpr uint32_t SCB_SHCSR_BUSFAULTENA = bit(17);
inline constexpr uint32_t SCB_SHCSR_USGFAULTENA = bit(18);
// CFSR joins three status registers: memory faults in bits 0 to 7, bus faults in 8 to 15, usage
// faults from 16 up. Its flags are sticky and are cleared by writing ones.
inline constexpr uint32_t SCB_CFSR_IACCVIOL = bit(0);
inline constexpr uint32_t SCB_CFSR_DACCVIOL = bit(1);
inline constexpr uint32_t SCB_CFSR_MUNSTKERR = bit(3);
inline constexpr uint32_t SCB_CFSR_MSTKERR = bit(4);
inline constexpr uint32_t SCB_CFSR_MLSPERR = bit(5);
// MMFAR holds the faulting address only while this is set; BFARVALID does the same for BFAR.
inline constexpr uint32_t SCB_CFSR_MMARVALID = bit(7);
inline constexpr uint32_t SCB_CFSR_IBUSERR = bit(8);
inline constexpr uint32_t SCB_CFSR_PRECISERR = bit(9);
inline constexpr uint32_t SCB_CFSR_IMPRECISERR = bit(10);
inline constexpr uint32_t SCB_CFSR_UNSTKERR = bit(11);
inline constexpr uint32_t SCB_CFSR_STKERR = bit(12);
inline constexpr uint32_t SCB_CFSR_LSPERR = bit(13);
inline constexpr uint32_t SCB_CFSR_BFARVALID = bit(15);
inline constexpr uint32_t SCB_CFSR_UNDEFINSTR = bit(16);
inline constexpr uint32_t SCB_CFSR_INVSTATE = bit(17);
inline constexpr uint32_t SCB_CFSR_INVPC = bit(18);
inline constexpr uint32_t SCB_CFSR_NOCP = bit(19);
inline constexpr uint32_t SCB_CFSR_STKOF = bit(20);
inline constexpr uint32_t SCB_CFSR_UNALIGNED = bit(24);
inline constexpr uint32_t SCB_CFSR_DIVBYZERO = bit(25);

// RNR selects the region that RBAR and RLAR then access, so it has to be written first.
struct MpuRegisters {
    Register TYPE;
    Register CTRL;
    Register RNR;
    Register RBAR;
    Register RLAR;
    Register aliases[7];
    Register MAIR0;
    Register MAIR1;
};
static_assert(offsetof(MpuRegisters, MAIR0) == 0x30);
inline constexpr Block<MpuRegisters> MPU{0xE000ED90};
inline constexpr uint32_t MPU_CTRL_ENABLE = bit(0);
inline constexpr uint32_t MPU_CTRL_PRIVDEFENA = bit(2);
inline constexpr uint32_t MPU_RBAR_XN = bit(0);
inline constexpr uint32_t MPU_RBAR_UNPRIVILEGED = bit(1);
inline constexpr uint32_t MPU_RBAR_READ_ONLY = bit(2);
inline constexpr uint32_t MPU_RLAR_EN = bit(0);
// Selects one of the eight attribute bytes in MAIR0 and MAIR1; index 5 is the second byte of
// MAIR1.
inline constexpr Field MPU_RLAR_ATTRINDX{1, 3};
// Regions start and end on this boundary, which frees the low five address bits for flags. The
// limit names the last granule: 64 bytes from 0x20000000 have the limit 0x20000020.
inline constexpr uint32_t kMpuGranule = 32;

struct CoreDebugRegisters {
    Register DHCSR;
    Register DCRSR;
    Register DCRDR;
    Register DEMCR;
};
inline constexpr Block<CoreDebugRegisters> COREDEBUG{0xE000EDF0};
inline constexpr uint32_t COREDEBUG_DHCSR_C_DEBUGEN = bit(0);
inline constexpr uint32_t COREDEBUG_DEMCR_MON_EN = bit(16);
// Has to be set before the DWT, and so its cycle counter, can be used.
inline constexpr uint32_t COREDEBUG_DEMCR_TRCENA = bit(24);

struct DwtRegisters {
    Register CTRL;
    Register CYCCNT;
};
inline constexpr Block<DwtRegisters> DWT{0xE0001000};
inline constexpr uint32_t DWT_CTRL_CYCCNTENA = bit(0);

// Zeros have no effect in ISER, so a plain write cannot disturb other interrupts. Interrupt 61 is
// bit 29 of word 1.
inline void nvic_enable(unsigned irq) {
    NVIC->ISER[irq / 32].write(bit(irq % 32));
}

inline void nvic_disable(unsigned irq) {
    NVIC->ICER[irq / 32].write(bit(irq % 32));
    // The store may reach the interrupt controller late; without a barrier the handler could still
    // run after this function returned.
    cpu_synchronize();
}

inline void nvic_set_pending(unsigned irq) {
    NVIC->ISPR[irq / 32].write(bit(irq % 32));
    cpu_synchronize();
}

// A peripheral that still asserts its request makes the interrupt pending again, so clear its own
// flag first.
inline void nvic_clear_pending(unsigned irq) {
    NVIC->ICPR[irq / 32].write(bit(irq % 32));
}

/// The priority grouping stays as reset leaves it, so all four bits are the preemption level.
inline void nvic_set_level(unsigned irq, unsigned level) {
    // Each interrupt has one byte, so a byte store leaves its neighbours alone. Level 5 is stored
    // as 0x50.
    cpu_store<uint8_t>(NVIC->IPR[0].address() + irq, NVIC_PRIORITY_LEVEL(level));
}

// Accepts exceptions 4 to 15 only, as SHPR begins with MemManage. SysTick, 15, is byte 11, the top
// byte of SHPR[2].
inline void scb_set_level(CortexException exception, unsigned level) {
    cpu_store<uint8_t>(SCB->SHPR[0].address() + exception - CortexExceptionMemManage,
                       NVIC_PRIORITY_LEVEL(level));
}

[[noreturn]] inline void scb_request_reset() {
    cpu_synchronize();
    SCB->AIRCR.write(SCB_AIRCR_VECTKEY(kScbVectKey) | SCB_AIRCR_SYSRESETREQ);
    // The reset comes some cycles after the request, so execution has to be held here.
    for (;;) cpu_wait_for_interrupt();
}
