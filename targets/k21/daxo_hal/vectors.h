/// What the vector table calls. Private to the hardware layer.
#pragma once

#include <array>

#include "targets/k21/chip/irq.h"
#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"

/// Stands in `daxo_hal_interrupt_irqn` for a slot whose peripheral this chip does not have.
inline constexpr IrqNumber kNoIrq{0};

/// The NVIC number of each slot.
inline constexpr auto daxo_hal_interrupt_irqn = [] {
    std::array<IrqNumber, DaxoHalInterruptIdMax> irqs{};
    irqs[DaxoHalInterruptIdSdMmc1] = IRQ_SDMMC1;
    for (unsigned channel = 0; channel < 16; ++channel) {
        irqs[DaxoHalInterruptIdGPDMA1Channel0 + channel] = gpdma_irq(channel);
    }
    for (unsigned channel = 0; channel < 4; ++channel) {
        irqs[DaxoHalInterruptIdLPDMA1Channel0 + channel] =
            static_cast<IrqNumber>(IRQ_LPDMA1_CHANNEL0 + channel);
    }
    irqs[DaxoHalInterruptIdDMA2D] = IRQ_DMA2D;
    irqs[DaxoHalInterruptIdGPU2D] = kNoIrq;
    irqs[DaxoHalInterruptIdGPU2DError] = kNoIrq;
    irqs[DaxoHalInterruptIdUsart1] = IRQ_USART1;
    irqs[DaxoHalInterruptIdUsart2] = IRQ_USART2;
    irqs[DaxoHalInterruptIdUsart3] = IRQ_USART3;
    irqs[DaxoHalInterruptIdUsart6] = IRQ_USART6;
    irqs[DaxoHalInterruptIdUart4] = IRQ_UART4;
    irqs[DaxoHalInterruptIdUart5] = IRQ_UART5;
    irqs[DaxoHalInterruptIdRcc] = IRQ_RCC;
    irqs[DaxoHalInterruptIdLPUART1] = IRQ_LPUART1;
    irqs[DaxoHalInterruptIdLPTIM1] = IRQ_LPTIM1;
    irqs[DaxoHalInterruptIdLPTIM2] = IRQ_LPTIM2;
    irqs[DaxoHalInterruptIdLPTIM3] = IRQ_LPTIM3;
    irqs[DaxoHalInterruptIdLPTIM4] = IRQ_LPTIM4;
    irqs[DaxoHalInterruptIdUCPD1] = IRQ_UCPD1;
    irqs[DaxoHalInterruptIdUSBHS] = IRQ_OTG_HS;
    return irqs;
}();

/// Calls a slot's handler and counts its time.
void daxo_hal_interrupt_dispatch(unsigned slot);

/// Calls a line's callback for each pending edge.
void daxo_hal_gpio_dispatch(unsigned line);

extern "C" {
void NMI_Handler();
void HardFault_Handler();
void MemManage_Handler();
void BusFault_Handler();
void UsageFault_Handler();
void TAMP_IRQHandler();
void FPU_IRQHandler();
}
