/// The controller for eMMC and SD cards, with its own DMA.
#pragma once

#include "targets/k21/chip/register.h"

struct SdmmcRegisters {
    Register POWER, CLKCR, ARG, CMD, RESPCMD, RESP[4];
    Register DTIMER, DLEN, DCTRL, DCOUNT, STA, ICR, MASK;
    uint32_t reserved0[4];
    Register IDMACTRL, IDMABSIZE, IDMABASER;
    uint32_t reserved1[9];
    Register FIFO;
};
static_assert(offsetof(SdmmcRegisters, IDMACTRL) == 0x50 && offsetof(SdmmcRegisters, FIFO) == 0x80);

inline constexpr Block<SdmmcRegisters> SDMMC1{0x420C8000};

inline constexpr uint32_t SDMMC_POWER_ON = 3;

/// The card's clock is the kernel clock divided by twice `CLKDIV`, or undivided with 0.
inline constexpr Field SDMMC_CLKCR_CLKDIV{0, 10};
inline constexpr uint32_t SDMMC_CLKCR_PWRSAV = bit(12);
inline constexpr Field SDMMC_CLKCR_WIDBUS{14, 2};
inline constexpr uint32_t SDMMC_CLKCR_HWFC_EN = bit(17);
inline constexpr uint32_t SDMMC_CLKCR_DDR = bit(18);
inline constexpr uint32_t SDMMC_CLKCR_BUSSPEED = bit(19);
enum SdmmcWidth : uint32_t { SDMMC_WIDTH_1, SDMMC_WIDTH_4, SDMMC_WIDTH_8 };

inline constexpr Field SDMMC_CMD_INDEX{0, 6};
inline constexpr uint32_t SDMMC_CMD_CMDTRANS = bit(6);  ///< The response starts the data path.
inline constexpr uint32_t SDMMC_CMD_CMDSTOP = bit(7);   ///< The command aborts the data path.
inline constexpr Field SDMMC_CMD_WAITRESP{8, 2};
inline constexpr uint32_t SDMMC_CMD_CPSMEN = bit(12);
enum SdmmcResponse : uint32_t {
    SDMMC_RESPONSE_NONE,
    SDMMC_RESPONSE_SHORT,
    SDMMC_RESPONSE_SHORT_NO_CRC,
    SDMMC_RESPONSE_LONG,
};

inline constexpr Field SDMMC_DLEN_DATALENGTH{0, 25};
inline constexpr uint32_t SDMMC_DCTRL_DTDIR = bit(1);  ///< From the card.
inline constexpr Field SDMMC_DCTRL_DBLOCKSIZE{4, 4};   ///< As a power of two.
inline constexpr uint32_t SDMMC_DCTRL_FIFORST = bit(13);

/// The flags of `STA`. Up to `DABORT` the same bits clear them in `ICR` and unmask them in `MASK`.
inline constexpr uint32_t SDMMC_FLAG_CCRCFAIL = bit(0);
inline constexpr uint32_t SDMMC_FLAG_DCRCFAIL = bit(1);
inline constexpr uint32_t SDMMC_FLAG_CTIMEOUT = bit(2);
inline constexpr uint32_t SDMMC_FLAG_DTIMEOUT = bit(3);
inline constexpr uint32_t SDMMC_FLAG_TXUNDERR = bit(4);
inline constexpr uint32_t SDMMC_FLAG_RXOVERR = bit(5);
inline constexpr uint32_t SDMMC_FLAG_CMDREND = bit(6);
inline constexpr uint32_t SDMMC_FLAG_CMDSENT = bit(7);
inline constexpr uint32_t SDMMC_FLAG_DATAEND = bit(8);
inline constexpr uint32_t SDMMC_FLAG_DABORT = bit(11);
inline constexpr uint32_t SDMMC_FLAG_DPSMACT = bit(12);
inline constexpr uint32_t SDMMC_FLAG_CPSMACT = bit(13);
inline constexpr uint32_t SDMMC_FLAG_RXFIFOHF = bit(15);
inline constexpr uint32_t SDMMC_FLAG_RXFIFOE = bit(19);

inline constexpr uint32_t SDMMC_FLAGS_COMMAND =
    SDMMC_FLAG_CCRCFAIL | SDMMC_FLAG_CTIMEOUT | SDMMC_FLAG_CMDREND | SDMMC_FLAG_CMDSENT;
inline constexpr uint32_t SDMMC_FLAGS_DATA_ERROR =
    SDMMC_FLAG_DCRCFAIL | SDMMC_FLAG_DTIMEOUT | SDMMC_FLAG_TXUNDERR | SDMMC_FLAG_RXOVERR;
inline constexpr uint32_t SDMMC_FLAGS_DATA =
    SDMMC_FLAGS_DATA_ERROR | SDMMC_FLAG_DATAEND | SDMMC_FLAG_DABORT;
inline constexpr uint32_t SDMMC_FLAGS_STATIC = SDMMC_FLAGS_COMMAND | SDMMC_FLAGS_DATA;

inline constexpr uint32_t SDMMC_IDMACTRL_EN = bit(0);

inline constexpr size_t SDMMC_HALF_FIFO_WORDS = 8;
