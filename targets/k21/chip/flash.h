/// The flash interface: wait states, programming and the option bytes.
#pragma once

#include "targets/k21/chip/register.h"

// Lays out the flash controller's registers and names the keys and bits that drive it. To program,
// software writes the two keys to NSKEYR, sets PG, stores a full quad-word and waits until BSY
// clears before it checks the error flags. Option bytes take a second unlock through OPTKEYR, then
// OPTSTRT to store them and OBL_LAUNCH to load them.
struct FlashRegisters {
    Register ACR;
    uint32_t reserved0;
    Register NSKEYR, SECKEYR, OPTKEYR;
    uint32_t reserved1[3];
    Register NSSR, SECSR, NSCR;
    uint32_t reserved2[5];
    Register OPTR;
};
static_assert(offsetof(FlashRegisters, OPTR) == 0x40);

inline constexpr Block<FlashRegisters> FLASH{0x40022000};

// KEY1 goes first, then KEY2; a wrong sequence keeps the register locked until the next reset.
inline constexpr uint32_t FLASH_KEY1 = 0x45670123;
inline constexpr uint32_t FLASH_KEY2 = 0xCDEF89AB;
inline constexpr uint32_t FLASH_OPTKEY1 = 0x08192A3B;
inline constexpr uint32_t FLASH_OPTKEY2 = 0x4C5D6E7F;

/// Flash is programmed in quad-words of this many bytes.
inline constexpr uint32_t FLASH_QUAD_WORD_SIZE = 16;

// Raise this before the clock goes up, and lower it only after the clock has come down.
inline constexpr Field FLASH_ACR_LATENCY{0, 4};
inline constexpr uint32_t FLASH_ACR_PRFTEN = bit(8);

inline constexpr uint32_t FLASH_NSSR_EOP = bit(0);
inline constexpr uint32_t FLASH_NSSR_OPERR = bit(1);
inline constexpr uint32_t FLASH_NSSR_PROGERR = bit(3);
inline constexpr uint32_t FLASH_NSSR_WRPERR = bit(4);
inline constexpr uint32_t FLASH_NSSR_PGAERR = bit(5);
inline constexpr uint32_t FLASH_NSSR_SIZERR = bit(6);
inline constexpr uint32_t FLASH_NSSR_PGSERR = bit(7);
inline constexpr uint32_t FLASH_NSSR_OPTWERR = bit(13);
inline constexpr uint32_t FLASH_NSSR_BSY = bit(16);
inline constexpr uint32_t FLASH_NSSR_WDW = bit(17);

inline constexpr uint32_t FLASH_NSCR_PG = bit(0);
inline constexpr uint32_t FLASH_NSCR_BWR = bit(14);
inline constexpr uint32_t FLASH_NSCR_OPTSTRT = bit(17);
inline constexpr uint32_t FLASH_NSCR_OBL_LAUNCH = bit(27);
inline constexpr uint32_t FLASH_NSCR_OPTLOCK = bit(30);
inline constexpr uint32_t FLASH_NSCR_LOCK = bit(31);

inline constexpr uint32_t FLASH_OPTR_PA15_PUPEN = bit(28);
