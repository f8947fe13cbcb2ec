/*
 * Builds the processor's vector table at compile time. Each entry first points at a crash routine,
 * and the exceptions and interrupts in use then replace theirs. TAMP, TIM5 and FPU have handlers
 * of their own, while GPIO lines and interrupt slots go through small generated routines that hand
 * their number to a shared dispatcher.
 */
#include "targets/k21/daxo_hal/vectors.h"

#include <utility>

#include "lib/daxo/daxo.h"
#include "ports/cpu.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/chip/gpio.h"
#include "targets/k21/daxo_hal/daxo_hal_os.h"

namespace {

void unexpected_interrupt() {
    daxo_crash("Unexpected interrupt");
}

// Empty, so that a debug monitor exception returns at once instead of reaching the crash routine.
void DebugMon_Handler() {}

void DaxoSysTick_Handler() {
    daxo_hal_os_tick();
}

/// One vector routine for each of `0, 1, ...`, which passes its number on to `dispatch`.
template <void (*dispatch)(unsigned), unsigned... numbers>
constexpr auto routines(std::integer_sequence<unsigned, numbers...>) {
    // A vector is called without arguments, so the number has to be part of the code: entry 3 is a
    // function that calls dispatch(3). The plus sign turns each lambda into a plain function
    // pointer.
    return std::array<CpuHandler, sizeof...(numbers)>{+[] { dispatch(numbers); }...};
}

constexpr auto kSlotRoutines = routines<daxo_hal_interrupt_dispatch>(
    std::make_integer_sequence<unsigned, DaxoHalInterruptIdMax>());
constexpr auto kLineRoutines =
    routines<daxo_hal_gpio_dispatch>(std::make_integer_sequence<unsigned, GPIO_PIN_COUNT>());

constexpr CpuVectorTable make_vector_table() {
    CpuVectorTable table{};
    const auto irq = [&](IrqNumber number) -> CpuHandler& {
        return table[kFirstInterruptException + number];
    };
    for (CpuHandler& handler : table.handlers) handler = unexpected_interrupt;

    table[CortexExceptionNmi] = NMI_Handler;
    table[CortexExceptionHardFault] = HardFault_Handler;
    table[CortexExceptionMemManage] = MemManage_Handler;
    table[CortexExceptionBusFault] = BusFault_Handler;
    table[CortexExceptionUsageFault] = UsageFault_Handler;
    table[CortexExceptionSvc] = SVC_Handler;
    table[CortexExceptionDebugMonitor] = DebugMon_Handler;
    table[CortexExceptionPendSv] = PendSV_Handler;
    table[CortexExceptionSysTick] = DaxoSysTick_Handler;

    irq(IRQ_TAMP) = TAMP_IRQHandler;
    irq(IRQ_TIM5) = TIM5_IRQHandler;
    irq(IRQ_FPU) = FPU_IRQHandler;
    for (unsigned line = 0; line < GPIO_PIN_COUNT; ++line)
        irq(exti_irq(line)) = kLineRoutines[line];
    for (unsigned slot = 0; slot < DaxoHalInterruptIdMax; ++slot) {
        const IrqNumber number = daxo_hal_interrupt_irqn[slot];
        // Without this test, the GPU2D slots, which map to kNoIrq, would overwrite the vector of
        // interrupt 0.
        if (number != kNoIrq) irq(number) = kSlotRoutines[slot];
    }
    return table;
}

}  // namespace

// Weak, so a module that uses the timer replaces it by defining the same function.
[[gnu::weak]] void TIM5_IRQHandler() {
    unexpected_interrupt();
}

// The build fails if the table cannot be computed at compile time, so no interrupt can meet a
// half-filled one.
constinit const CpuVectorTable kVectorTable = make_vector_table();
