/// The USB Type-C and Power Delivery controller.
#pragma once

#include "targets/k21/chip/register.h"

struct UcpdRegisters {
    Register CFG1, CFG2, CFG3, CR, IMR, SR, ICR;
    Register TX_ORDSET, TX_PAYSZ, TXDR;
    Register RX_ORDSET, RX_PAYSZ, RXDR;
};
static_assert(offsetof(UcpdRegisters, RXDR) == 0x30);

inline constexpr Block<UcpdRegisters> UCPD1{0x4000DC00};

inline constexpr Field UCPD_CFG1_HBITCLKDIV{0, 6};
inline constexpr Field UCPD_CFG1_IFRGAP{6, 5};
inline constexpr Field UCPD_CFG1_TRANSWIN{11, 5};
inline constexpr Field UCPD_CFG1_PSC_UCPDCLK{17, 3};
inline constexpr uint32_t UCPD_CFG1_RXORDSETEN_SOP = bit(20);
inline constexpr uint32_t UCPD_CFG1_RXORDSETEN_HRST = bit(23);
inline constexpr uint32_t UCPD_CFG1_TXDMAEN = bit(29);
inline constexpr uint32_t UCPD_CFG1_RXDMAEN = bit(30);
inline constexpr uint32_t UCPD_CFG1_UCPDEN = bit(31);

inline constexpr uint32_t UCPD_CR_TXSEND = bit(2);
inline constexpr uint32_t UCPD_CR_TXHRST = bit(3);
inline constexpr uint32_t UCPD_CR_PHYRXEN = bit(5);
inline constexpr uint32_t UCPD_CR_PHYCCSEL = bit(6);  ///< CC2, not CC1.
inline constexpr Field UCPD_CR_ANASUBMODE{7, 2};
inline constexpr uint32_t UCPD_CR_ANAMODE_SINK = bit(9);
inline constexpr uint32_t UCPD_CR_CCENABLE_BOTH = bit(10) | bit(11);
inline constexpr uint32_t UCPD_CR_FRSRXEN = bit(16);
inline constexpr uint32_t UCPD_CR_CC1TCDIS = bit(20);
inline constexpr uint32_t UCPD_CR_CC2TCDIS = bit(21);

/// The flags of `SR`. The same bits clear them in `ICR` and enable their interrupts in `IMR`.
inline constexpr uint32_t UCPD_FLAG_TXMSGDISC = bit(1);
inline constexpr uint32_t UCPD_FLAG_TXMSGSENT = bit(2);
inline constexpr uint32_t UCPD_FLAG_TXMSGABT = bit(3);
inline constexpr uint32_t UCPD_FLAG_HRSTSENT = bit(5);
inline constexpr uint32_t UCPD_FLAG_RXORDDET = bit(9);
inline constexpr uint32_t UCPD_FLAG_RXHRSTDET = bit(10);
inline constexpr uint32_t UCPD_FLAG_RXOVR = bit(11);
inline constexpr uint32_t UCPD_FLAG_RXMSGEND = bit(12);
inline constexpr uint32_t UCPD_FLAG_TYPECEVT1 = bit(14);
inline constexpr uint32_t UCPD_FLAG_TYPECEVT2 = bit(15);

inline constexpr uint32_t UCPD_SR_RXERR = bit(13);  ///< Goes with RXMSGEND, and is cleared with it.
inline constexpr Field UCPD_SR_VSTATE_CC1{16, 2};
inline constexpr Field UCPD_SR_VSTATE_CC2{18, 2};

inline constexpr uint32_t UCPD_TX_ORDSET_SOP = 0x8E318;
inline constexpr Field UCPD_RX_ORDSET_TYPE{0, 3};
inline constexpr uint32_t UCPD_RX_ORDSET_SOP = 0;
