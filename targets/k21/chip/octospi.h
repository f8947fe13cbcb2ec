/// The octal SPI controller, and the manager that gives it its pins.
#pragma once

#include "targets/k21/chip/register.h"

struct OctospiRegisters {
    Register CR;
    uint32_t reserved0;
    Register DCR1, DCR2;
    uint32_t reserved1[12];
    Register DLR;
    uint32_t reserved2[3];
    Register DR;
    uint32_t reserved3[43];
    Register CCR;
};
static_assert(offsetof(OctospiRegisters, DR) == 0x50 && offsetof(OctospiRegisters, CCR) == 0x100);
inline constexpr Block<OctospiRegisters> OCTOSPI1{0x420D1400};

inline constexpr uint32_t OCTOSPI_CR_EN = bit(0);
inline constexpr uint32_t OCTOSPI_CR_DMAEN = bit(2);
inline constexpr Field OCTOSPI_CR_FMODE{28, 2};
inline constexpr uint32_t OCTOSPI_FMODE_INDIRECT_WRITE = 0;

inline constexpr Field OCTOSPI_DCR1_DEVSIZE{16, 5};
inline constexpr Field OCTOSPI_DCR1_MTYP{24, 3};
inline constexpr uint32_t OCTOSPI_MTYP_STANDARD = 2;
inline constexpr Field OCTOSPI_DCR2_PRESCALER{0, 8};  ///< Divides by this plus one.

/// With the largest device size, a transfer of this length never ends.
inline constexpr uint32_t OCTOSPI_DLR_UNDEFINED = UINT32_MAX;

inline constexpr Field OCTOSPI_CCR_DMODE{24, 3};
inline constexpr uint32_t OCTOSPI_DMODE_TWO_LINES = 2;

struct OctospimRegisters {
    Register CR, P1CR, P2CR;
};
inline constexpr Block<OctospimRegisters> OCTOSPIM{0x420C4000};

inline constexpr uint32_t OCTOSPIM_PCR_CLKEN = bit(0);
inline constexpr uint32_t OCTOSPIM_PCR_IOLEN = bit(16);  ///< IO0 to IO3.
