/// The serial audio interface, as far as its block A.
#pragma once

#include "targets/k21/chip/register.h"

struct SaiRegisters {
    Register GCR;
    Register CR1, CR2, FRCR, SLOTR, IMR, SR, CLRFR, DR;
    uint32_t block_b[8];
    Register PDMCR;
};
static_assert(offsetof(SaiRegisters, DR) == 0x20 && offsetof(SaiRegisters, PDMCR) == 0x44);

inline constexpr Block<SaiRegisters> SAI1{0x40015400};

/// With the other bits of `CR1` clear the block is an asynchronous master transmitter of the free
/// protocol, most significant bit first, whose frame takes `SAI_CLOCKS_PER_FRAME` divided clocks.
inline constexpr Field SAI_CR1_DS{5, 3};
inline constexpr uint32_t SAI_CR1_CKSTR = bit(9);
inline constexpr uint32_t SAI_CR1_MONO = bit(12);
inline constexpr uint32_t SAI_CR1_SAIEN = bit(16);
inline constexpr uint32_t SAI_CR1_DMAEN = bit(17);
inline constexpr Field SAI_CR1_MCKDIV{20, 6};
inline constexpr uint32_t SAI_DS_16_BITS = 4;
inline constexpr uint32_t SAI_CLOCKS_PER_FRAME = 256;

inline constexpr uint32_t SAI_CR2_FFLUSH = bit(3);

/// Lengths are in bits, minus one.
inline constexpr Field SAI_FRCR_FRL{0, 8};
inline constexpr Field SAI_FRCR_FSALL{8, 7};
inline constexpr uint32_t SAI_FRCR_FSDEF = bit(16);
inline constexpr uint32_t SAI_FRCR_FSOFF = bit(18);

inline constexpr Field SAI_SLOTR_SLOTSZ{6, 2};
inline constexpr Field SAI_SLOTR_NBSLOT{8, 4};  ///< Minus one.
inline constexpr Field SAI_SLOTR_SLOTEN{16, 16};
inline constexpr uint32_t SAI_SLOTSZ_16_BITS = 1;
