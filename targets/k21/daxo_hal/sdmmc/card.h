/// What is known of the card, and the steps that both kinds of card share.
#pragma once

#include "targets/k21/daxo_hal/sdmmc/host.h"

namespace sdmmc {

/// How often a card is asked whether it is ready.
inline constexpr unsigned kMostPolls = 65'535;

// The operating conditions register.
inline constexpr uint32_t kOcrPoweredUp = bit(31);
inline constexpr uint32_t kOcrHighCapacity = bit(30);

struct SdMmc {
    DaxoHalSdInfo info;
    uint32_t card_rca;
    bool card_alive;

    /// The argument of a command that is meant for this card.
    uint32_t address() const { return card_rca << 16; }

    /// The others count in bytes.
    bool block_addressed() const {
        return info.type == DaxoHalSdTypeHCXC || info.type == DaxoHalSdTypeMMCHighCapacity;
    }
};

extern SdMmc sdmmc1;

/// Each takes the card from idle to the transfer state in its best mode.
DaxoHalSdError start_mmc(uint32_t clock_hz);
DaxoHalSdError start_sd(uint32_t clock_hz);

/// `send`, for where the bits are of no further use.
DaxoHalSdError command(Command command, uint32_t argument = 0);

/// Log a failed step, without and with its code, and pass the result on.
DaxoHalSdError step(const char* name, DaxoHalSdError error);
DaxoHalSdError step_with_code(const char* name, DaxoHalSdError error);

/// Fills in the card's identity and size. Its type must be known. `sector_count` is that of the
/// extended CSD, which only a high-capacity eMMC needs.
void describe_card(const CardRegister& cid, const CardRegister& csd, uint32_t sector_count = 0);

DaxoHalSdError use_full_blocks();
DaxoHalSdError sdmmc_wait_for_transfer_state(uint32_t timeout_us);

}  // namespace sdmmc
