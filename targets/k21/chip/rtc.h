/// The real-time clock, and the tamper block with the backup registers.
#pragma once

#include "targets/k21/chip/register.h"

struct RtcRegisters {
    Register TR, DR, SSR, ICSR, PRER, WUTR, CR, PRIVCFGR, SECCFGR, WPR, CALR, SHIFTR;
};

inline constexpr Block<RtcRegisters> RTC{0x46007800};

inline constexpr uint32_t RTC_WPR_KEY1 = 0xCA;
inline constexpr uint32_t RTC_WPR_KEY2 = 0x53;
inline constexpr uint32_t RTC_WPR_LOCK = 0xFF;
inline constexpr uint32_t RTC_PRIVCFGR_ALL = 0xE00F;

/// All but the weekday are BCD.
inline constexpr Field RTC_TR_SECOND{0, 7};
inline constexpr Field RTC_TR_MINUTE{8, 7};
inline constexpr Field RTC_TR_HOUR{16, 6};
inline constexpr Field RTC_DR_DAY{0, 6};
inline constexpr Field RTC_DR_MONTH{8, 5};
inline constexpr Field RTC_DR_WEEKDAY{13, 3};
inline constexpr Field RTC_DR_YEAR{16, 8};

inline constexpr uint32_t RTC_ICSR_RSF = bit(5);
inline constexpr uint32_t RTC_ICSR_INITF = bit(6);
inline constexpr uint32_t RTC_ICSR_INIT = bit(7);
inline constexpr Field RTC_PRER_PREDIV_S{0, 15};
inline constexpr Field RTC_PRER_PREDIV_A{16, 7};
inline constexpr uint32_t RTC_CR_FMT = bit(6);
inline constexpr Field RTC_SHIFTR_SUBFS{0, 15};
inline constexpr uint32_t RTC_SHIFTR_ADD1S = bit(31);

struct TampRegisters {
    uint32_t reserved0[8];
    Register SECCFGR, PRIVCFGR;
    uint32_t reserved1[54];
    Register BKPR[32];
};
static_assert(offsetof(TampRegisters, BKPR) == 0x100);

inline constexpr Block<TampRegisters> TAMP{0x46007C00};

inline constexpr Field TAMP_SECCFGR_BKPRWSEC{0, 8};
inline constexpr Field TAMP_SECCFGR_BKPWSEC{16, 8};
inline constexpr uint32_t TAMP_PRIVCFGR_BKPRWPRIV = bit(29);
inline constexpr uint32_t TAMP_PRIVCFGR_BKPWPRIV = bit(30);
