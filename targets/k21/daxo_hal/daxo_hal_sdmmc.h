/// The eMMC, or an SD card in its place, as a run of 512-byte blocks.
///
/// One thread at a time: nothing here locks. The card is alive from a successful bring-up until a
/// transfer fails, and nothing is retried.
#pragma once

#include <cstddef>
#include <cstdint>

enum DaxoHalSdError : unsigned {
    DaxoHalSdErrorNone,
    DaxoHalSdErrorDataCrcFail,
    DaxoHalSdErrorDataTimeout,
    DaxoHalSdErrorTxUnderrun,
    DaxoHalSdErrorRxOverrun,
    DaxoHalSdErrorAddrMisaligned,
    DaxoHalSdErrorBlockLenErr,
    DaxoHalSdErrorEraseSeqErr,
    DaxoHalSdErrorBadEraseParam,
    DaxoHalSdErrorWriteProtViolation,
    DaxoHalSdErrorLockUnlockFailed,
    DaxoHalSdErrorComCrcFailed,
    DaxoHalSdErrorIllegalCmd,
    DaxoHalSdErrorCardEccFailed,
    DaxoHalSdErrorCcErr,
    DaxoHalSdErrorGeneralUnknownErr,
    DaxoHalSdErrorStreamReadUnderrun,
    DaxoHalSdErrorStreamWriteOverrun,
    DaxoHalSdErrorCidCsdOverwrite,
    DaxoHalSdErrorWpEraseSkip,
    DaxoHalSdErrorCardEccDisabled,
    DaxoHalSdErrorEraseReset,
    DaxoHalSdErrorAkeSeqErr,
    DaxoHalSdErrorInvalidVoltRange,
    DaxoHalSdErrorAddrOutOfRange,
    DaxoHalSdErrorRequestNotApplicable,
    DaxoHalSdErrorParam,
    DaxoHalSdErrorUnsupportedFeature,
    DaxoHalSdErrorInUse,
    DaxoHalSdErrorDma,
    DaxoHalSdErrorTimeout,
    DaxoHalSdErrorCardAbsent,
    DaxoHalSdErrorOther,  ///< No response, a damaged response, or several errors at once.
};

enum DaxoHalSdVersion : uint8_t { DaxoHalSdVersion1, DaxoHalSdVersion2 };

enum DaxoHalSdType : uint8_t {
    DaxoHalSdTypeSC,
    DaxoHalSdTypeHCXC,
    DaxoHalSdTypeMMCLowCapacity,
    DaxoHalSdTypeMMCHighCapacity,
};

enum DaxoHalSdSpeed : uint8_t { DaxoHalSdSpeedNormal, DaxoHalSdSpeedHigh, DaxoHalSdSpeedUltraHigh };

struct DaxoHalSdInfo {
    uint32_t logical_block_count;
    uint32_t logical_block_size;
    DaxoHalSdVersion version;  ///< Of an SD card.
    DaxoHalSdType type;
    DaxoHalSdSpeed speed;  ///< Of an SD card.
    uint8_t manufacturer_id;
    char oem_id[3];
    char product_name[6];
    uint8_t product_revision_major;
    uint8_t product_revision_minor;
    uint32_t product_serial_number;
    uint8_t manufacturing_month;
    uint16_t manufacturing_year;
};
static_assert(sizeof(DaxoHalSdInfo) == 32);

/// With `have_rtos` a thread sleeps while its blocks move; without, it spins.
void daxo_hal_sdmmc_init(bool have_rtos);

/// Identifies the card and selects its widest and fastest mode. Takes some 150 ms, and may be
/// called again.
DaxoHalSdError daxo_hal_sdmmc_init_card();

/// The first two steps of the bring-up: pins and clock, then the wait for the card's supply.
void daxo_hal_sdmmc_periph_init();
void daxo_hal_sdmmc_card_enable_power();

bool daxo_hal_sd_alive();

/// `DaxoHalSdErrorCardAbsent` unless the card is alive.
DaxoHalSdError daxo_hal_sdmmc_get_card_info(DaxoHalSdInfo* info);

/// `address` and `count` are in blocks. A word-aligned buffer moves with one command; any other
/// goes block by block through 512 bytes of the caller's stack. `timeout_ms` applies to each
/// command and must be below 26,844. After a failure the controller no longer touches the buffer.
///
/// The card survives a range beyond its end (`DaxoHalSdErrorParam`), and a write that it is too
/// slow to finish.
DaxoHalSdError daxo_hal_sdmmc_read_blocks(uint8_t* buffer, uint32_t address, uint32_t count,
                                          size_t timeout_ms);
DaxoHalSdError daxo_hal_sdmmc_write_blocks(const uint8_t* buffer, uint32_t address, uint32_t count,
                                           size_t timeout_ms);

/// How the interrupt tells the waiting thread that a transfer has ended.
void daxo_hal_sdmmc_event_set(uint32_t mask);
void daxo_hal_sdmmc_event_clear(uint32_t mask);

/// Returns and clears the set bits of `mask`, or gives `DaxoFlagErrorTimeout` after `timeout` ms.
uint32_t daxo_hal_sdmmc_event_wait(uint32_t mask, size_t timeout);
