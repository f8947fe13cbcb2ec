/// The serial ports, as they are with their FIFOs on.
#pragma once

#include "targets/k21/chip/register.h"

struct UsartRegisters {
    Register CR1, CR2, CR3, BRR, GTPR, RTOR, RQR, ISR, ICR, RDR, TDR, PRESC;
};
using UsartPort = Block<UsartRegisters>;

inline constexpr UsartPort USART1{0x40013800};
inline constexpr UsartPort USART2{0x40004400};
inline constexpr UsartPort USART3{0x40004800};
inline constexpr UsartPort UART4{0x40004C00};
inline constexpr UsartPort UART5{0x40005000};
inline constexpr UsartPort USART6{0x40006400};

inline constexpr size_t USART_FIFO_SIZE = 8;

/// What each value of `PRESC` divides the kernel clock by.
inline constexpr uint16_t USART_PRESC_DIVIDERS[] = {1, 2, 4, 6, 8, 10, 12, 16, 32, 64, 128, 256};

inline constexpr uint32_t USART_CR1_UE = bit(0);
inline constexpr uint32_t USART_CR1_RE = bit(2);
inline constexpr uint32_t USART_CR1_TE = bit(3);
inline constexpr uint32_t USART_CR1_RXFNEIE = bit(5);
inline constexpr uint32_t USART_CR1_PEIE = bit(8);
inline constexpr uint32_t USART_CR1_PS = bit(9);
inline constexpr uint32_t USART_CR1_PCE = bit(10);
inline constexpr uint32_t USART_CR1_M0 = bit(12);
inline constexpr uint32_t USART_CR1_OVER8 = bit(15);
inline constexpr uint32_t USART_CR1_M1 = bit(28);
inline constexpr uint32_t USART_CR1_FIFOEN = bit(29);

inline constexpr Field USART_CR2_STOP{12, 2};
inline constexpr uint32_t USART_CR2_ABREN = bit(20);
inline constexpr Field USART_CR2_ABRMOD{21, 2};

inline constexpr uint32_t USART_CR3_EIE = bit(0);
inline constexpr uint32_t USART_CR3_DMAR = bit(6);
inline constexpr uint32_t USART_CR3_DMAT = bit(7);
inline constexpr uint32_t USART_CR3_RTSE = bit(8);
inline constexpr uint32_t USART_CR3_CTSE = bit(9);
inline constexpr Field USART_CR3_RXFTCFG{25, 3};
inline constexpr Field USART_CR3_TXFTCFG{29, 3};

inline constexpr uint32_t USART_RQR_ABRRQ = bit(0);
inline constexpr uint32_t USART_RQR_RXFRQ = bit(3);
inline constexpr uint32_t USART_RQR_TXFRQ = bit(4);

/// The four error flags are cleared by the same bits of `ICR`.
inline constexpr uint32_t USART_ISR_PE = bit(0);
inline constexpr uint32_t USART_ISR_FE = bit(1);
inline constexpr uint32_t USART_ISR_NE = bit(2);
inline constexpr uint32_t USART_ISR_ORE = bit(3);
inline constexpr uint32_t USART_ISR_RXFNE = bit(5);
inline constexpr uint32_t USART_ISR_TC = bit(6);
inline constexpr uint32_t USART_ISR_TXFNF = bit(7);
inline constexpr uint32_t USART_ISR_ABRE = bit(14);
inline constexpr uint32_t USART_ISR_ABRF = bit(15);
inline constexpr uint32_t USART_ISR_TEACK = bit(21);
inline constexpr uint32_t USART_ISR_REACK = bit(22);
inline constexpr uint32_t USART_ISR_TXFE = bit(23);
