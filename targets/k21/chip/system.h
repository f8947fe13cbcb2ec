/// Small system blocks: configuration controller, instruction cache and debug support.
#pragma once

#include "targets/k21/chip/register.h"

struct SyscfgRegisters {
    Register SECCFGR, CFGR1, FPUIMR;
    uint32_t reserved0[26];
    Register OTGHSPHYCR;
    uint32_t reserved1;
    Register OTGHSPHYTUNER2;
};
static_assert(offsetof(SyscfgRegisters, OTGHSPHYCR) == 0x74);

inline constexpr Block<SyscfgRegisters> SYSCFG{0x46000400};

/// Invalid operation, division by zero, underflow, overflow, input denormal, inexact.
inline constexpr Field SYSCFG_FPUIMR_FPU_IE{0, 6};
inline constexpr uint32_t SYSCFG_OTGHSPHYCR_EN = bit(0);
inline constexpr Field SYSCFG_OTGHSPHYCR_CLKSEL{2, 4};

struct IcacheRegisters {
    Register CR, SR;
};

inline constexpr Block<IcacheRegisters> ICACHE{0x40030400};

inline constexpr uint32_t ICACHE_CR_EN = bit(0);
inline constexpr uint32_t ICACHE_CR_CACHEINV = bit(1);
inline constexpr uint32_t ICACHE_CR_WAYSEL = bit(2);
inline constexpr uint32_t ICACHE_SR_BUSYF = bit(0);

struct DbgmcuRegisters {
    Register IDCODE, CR;
};

inline constexpr Block<DbgmcuRegisters> DBGMCU{0xE0044000};

inline constexpr uint32_t DBGMCU_CR_DBG_STOP = bit(1);
inline constexpr uint32_t DBGMCU_CR_DBG_STANDBY = bit(2);
