/// The table through which drivers receive their interrupts.
#pragma once

#include <cstdint>

enum DaxoHalInterruptId : unsigned {
    DaxoHalInterruptIdSdMmc1,
    DaxoHalInterruptIdGPDMA1Channel0,
    DaxoHalInterruptIdGPDMA1Channel1,
    DaxoHalInterruptIdGPDMA1Channel2,
    DaxoHalInterruptIdGPDMA1Channel3,
    DaxoHalInterruptIdGPDMA1Channel4,
    DaxoHalInterruptIdGPDMA1Channel5,
    DaxoHalInterruptIdGPDMA1Channel6,
    DaxoHalInterruptIdGPDMA1Channel7,
    DaxoHalInterruptIdGPDMA1Channel8,
    DaxoHalInterruptIdGPDMA1Channel9,
    DaxoHalInterruptIdGPDMA1Channel10,
    DaxoHalInterruptIdGPDMA1Channel11,
    DaxoHalInterruptIdGPDMA1Channel12,
    DaxoHalInterruptIdGPDMA1Channel13,
    DaxoHalInterruptIdGPDMA1Channel14,
    DaxoHalInterruptIdGPDMA1Channel15,
    DaxoHalInterruptIdLPDMA1Channel0,
    DaxoHalInterruptIdLPDMA1Channel1,
    DaxoHalInterruptIdLPDMA1Channel2,
    DaxoHalInterruptIdLPDMA1Channel3,
    DaxoHalInterruptIdDMA2D,
    DaxoHalInterruptIdGPU2D,
    DaxoHalInterruptIdGPU2DError,
    DaxoHalInterruptIdUsart1,
    DaxoHalInterruptIdUsart2,
    DaxoHalInterruptIdUsart3,
    DaxoHalInterruptIdUsart6,
    DaxoHalInterruptIdUart4,
    DaxoHalInterruptIdUart5,
    DaxoHalInterruptIdRcc,
    DaxoHalInterruptIdLPUART1,
    DaxoHalInterruptIdLPTIM1,
    DaxoHalInterruptIdLPTIM2,
    DaxoHalInterruptIdLPTIM3,
    DaxoHalInterruptIdLPTIM4,
    DaxoHalInterruptIdUCPD1,
    DaxoHalInterruptIdUSBHS,
    DaxoHalInterruptIdMax,
};

/// The NVIC level is 10 minus the priority.
enum DaxoHalInterruptPriority : int {
    DaxoHalInterruptPriorityLowest = -3,
    DaxoHalInterruptPriorityLower = -2,
    DaxoHalInterruptPriorityLow = -1,
    DaxoHalInterruptPriorityNormal = 0,
    DaxoHalInterruptPriorityHigh = 1,
    DaxoHalInterruptPriorityHigher = 2,
    DaxoHalInterruptPriorityHighest = 3,
    /// Critical sections do not hold it off, so its handlers must not call the kernel.
    DaxoHalInterruptPriorityKamiSama = 6,
};

/// Runs in the interrupt, and clears its peripheral's flags itself.
using DaxoHalInterruptISR = void (*)(void* context);

/// Enables the fault and clock-security exceptions.
void daxo_hal_interrupt_init();

/// Fills a slot and enables its interrupt, or with a null `isr` disables and empties it. Filling a
/// slot that is not empty stops the system.
void daxo_hal_interrupt_set_isr_ex(DaxoHalInterruptId index, DaxoHalInterruptPriority priority,
                                   DaxoHalInterruptISR isr, void* context);

/// The same at Normal priority, or at KamiSama before the kernel runs.
void daxo_hal_interrupt_set_isr(DaxoHalInterruptId index, DaxoHalInterruptISR isr, void* context);

/// Null for a number without a name.
const char* daxo_hal_interrupt_get_name(uint8_t exception_number);

/// The processor cycles spent in slot handlers so far. Wraps.
uint32_t daxo_hal_interrupt_get_time_in_isr_total();

/// TIM5 has no slot: the driver that enables its interrupt defines this vector routine.
extern "C" void TIM5_IRQHandler();
