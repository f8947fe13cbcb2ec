/// The controller's side of the card bus: its clock and width, commands, and short polled reads.
#pragma once

#include <array>
#include <span>

#include "targets/k21/chip/sdmmc.h"
#include "targets/k21/daxo_hal/daxo_hal_sdmmc.h"

namespace sdmmc {

inline constexpr char kTag[] = "DaxoHalSDMMC";
inline constexpr uint32_t kBlockSize = 512;
inline constexpr uint32_t kTimeoutUs = 5'000'000;

/// What went wrong, one bit for each condition; 0 for nothing.
using Errors = uint32_t;

inline constexpr Errors kCommandCrcFail = bit(0);
inline constexpr Errors kNoResponse = bit(2);

constexpr Errors error_bit(DaxoHalSdError error) {
    return error == DaxoHalSdErrorDataCrcFail ? bit(1) : bit(error + 1);
}

DaxoHalSdError translate_sd_error(Errors errors);

/// The errors that the data path's flags stand for.
Errors data_errors(uint32_t flags);

enum class Response : uint8_t { None, Status, Register, Conditions, Address, Echo };

struct Command {
    uint8_t index;
    Response response;
    uint32_t flags = 0;  ///< `SDMMC_CMD_CMDTRANS` or `SDMMC_CMD_CMDSTOP`.
};

inline constexpr Command kGoIdle{0, Response::None};
inline constexpr Command kMmcSendOpCond{1, Response::Conditions};
inline constexpr Command kAllSendCid{2, Response::Register};
inline constexpr Command kRelativeAddress{3, Response::Address};
inline constexpr Command kMmcSwitch{6, Response::Status};
inline constexpr Command kSelect{7, Response::Status};
inline constexpr Command kMmcSendExtCsd{8, Response::Status, SDMMC_CMD_CMDTRANS};
inline constexpr Command kSdSendIfCond{8, Response::Echo};
inline constexpr Command kSendCsd{9, Response::Register};
inline constexpr Command kStopTransmission{12, Response::Status, SDMMC_CMD_CMDSTOP};
inline constexpr Command kSendStatus{13, Response::Status};
inline constexpr Command kSetBlockLength{16, Response::Status};
inline constexpr Command kReadBlock{17, Response::Status, SDMMC_CMD_CMDTRANS};
inline constexpr Command kReadBlocks{18, Response::Status, SDMMC_CMD_CMDTRANS};
inline constexpr Command kWriteBlock{24, Response::Status, SDMMC_CMD_CMDTRANS};
inline constexpr Command kWriteBlocks{25, Response::Status, SDMMC_CMD_CMDTRANS};
inline constexpr Command kAppCommand{55, Response::Status};

// Each of these follows `kAppCommand`.
inline constexpr Command kSdSetBusWidth{6, Response::Status};
inline constexpr Command kSdSendStatus{13, Response::Status, SDMMC_CMD_CMDTRANS};
inline constexpr Command kSdSendOpCond{41, Response::Conditions};
inline constexpr Command kSdSendScr{51, Response::Status, SDMMC_CMD_CMDTRANS};

// The card's status word.
inline constexpr uint32_t kStatusSwitchError = bit(7);
inline constexpr uint32_t kStatusReadyForData = bit(8);
inline constexpr Field kStatusState{9, 4};
inline constexpr uint32_t kStatusLocked = bit(25);

/// Sends a command, and waits for and checks its response. Also in the interrupt.
Errors send(Command command, uint32_t argument = 0);

/// A 128-bit register of the card, its most significant word first.
struct CardRegister {
    std::array<uint32_t, 4> words;

    /// Bits `high` down to `low`, at most 32 of them.
    uint32_t bits(unsigned high, unsigned low) const;
};

uint32_t response();
CardRegister long_response();

/// Powers the controller with one data line at 400 kHz, and gives the card its first clocks.
void start_low_speed(uint32_t clock_hz);

/// Leaves identification speed: the clock is divided by twice `divider`, and rests when idle.
void set_bus(SdmmcWidth width, uint32_t divider);

/// Arms the data path for the next command that transfers data.
void prepare_data(uint32_t size, uint32_t block_size, bool from_card);

/// Sends `command` and polls its one block of data, a whole number of words, into `data`.
DaxoHalSdError read_polled(Command command, uint32_t argument, std::span<uint8_t> data);

}  // namespace sdmmc
