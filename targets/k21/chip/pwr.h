/// Power control: the core voltage, supply monitors, backup-domain access and standby pulls.
#pragma once

#include "targets/k21/chip/register.h"

struct PwrRegisters {
    Register CR1, CR2, CR3, VOSR, SVMCR, WUCR1, WUCR2, WUCR3;
    Register BDCR1, BDCR2, DBPR, UCPDR, SECCFGR, PRIVCFGR;
    Register SR, SVMSR, BDSR, WUSR, WUSCR, APCR;
    struct {
        Register PUCR, PDCR;
    } port[10];  ///< The pulls that GPIO ports A to J keep in standby.
};
static_assert(offsetof(PwrRegisters, port) == 0x50);

inline constexpr Block<PwrRegisters> PWR{0x46020800};

inline constexpr uint32_t PWR_VOSR_USBBOOSTRDY = bit(13);
inline constexpr uint32_t PWR_VOSR_BOOSTRDY = bit(14);
inline constexpr uint32_t PWR_VOSR_VOSRDY = bit(15);
inline constexpr Field PWR_VOSR_VOS{16, 2};
inline constexpr uint32_t PWR_VOSR_BOOSTEN = bit(18);
inline constexpr uint32_t PWR_VOSR_USBPWREN = bit(19);
inline constexpr uint32_t PWR_VOSR_USBBOOSTEN = bit(20);
inline constexpr uint32_t PWR_VOS_RANGE1 = 3;

inline constexpr uint32_t PWR_SVMCR_USV = bit(28);
inline constexpr uint32_t PWR_SVMCR_IO2SV = bit(29);
inline constexpr uint32_t PWR_BDCR1_BREN = bit(0);
inline constexpr uint32_t PWR_DBPR_DBP = bit(0);
inline constexpr uint32_t PWR_UCPDR_UCPD_DBDIS = bit(0);
