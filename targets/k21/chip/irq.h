/// The chip's interrupt lines, by their NVIC numbers.
#pragma once

#include <cstdint>

// Numbers the interrupt lines for the NVIC functions and computes the numbers of lines that come
// in runs.
enum IrqNumber : uint8_t {
    IRQ_TAMP = 4,
    IRQ_RCC = 9,
    IRQ_EXTI0 = 11,  ///< Lines 1 to 15 follow.
    IRQ_GPDMA1_CHANNEL0 = 29,
    IRQ_TIM5 = 48,
    IRQ_USART1 = 61,
    IRQ_USART2 = 62,
    IRQ_USART3 = 63,
    IRQ_UART4 = 64,
    IRQ_UART5 = 65,
    IRQ_LPUART1 = 66,
    IRQ_LPTIM1 = 67,
    IRQ_LPTIM2 = 68,
    IRQ_OTG_HS = 73,
    IRQ_SDMMC1 = 78,
    IRQ_GPDMA1_CHANNEL8 = 80,
    IRQ_FPU = 95,
    IRQ_LPTIM3 = 98,
    IRQ_UCPD1 = 106,
    IRQ_LPTIM4 = 110,
    IRQ_LPDMA1_CHANNEL0 = 114,  ///< Channels 1 to 3 follow.
    IRQ_DMA2D = 118,
    IRQ_USART6 = 126,
};

constexpr IrqNumber exti_irq(unsigned line) {
    return static_cast<IrqNumber>(IRQ_EXTI0 + line);
}

// The channels lie in two separate runs: 0 to 7 are interrupts 29 to 36, and 8 to 15 are 80 to 87.
// Channel 10 gives 80 + 10 - 8 = 82.
constexpr IrqNumber gpdma_irq(unsigned channel) {
    return static_cast<IrqNumber>(channel < 8 ? IRQ_GPDMA1_CHANNEL0 + channel
                                              : IRQ_GPDMA1_CHANNEL8 + channel - 8);
}
