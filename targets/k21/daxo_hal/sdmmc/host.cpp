#include "targets/k21/daxo_hal/sdmmc/host.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/timers.h"

namespace sdmmc {
namespace {

constexpr uint32_t kIdentificationHz = 400'000;
constexpr uint32_t kPowerUpClocks = 74;
constexpr uint32_t kDataTimeoutClocks = 5'000'000;

struct ErrorFlag {
    uint32_t flag;
    DaxoHalSdError error;
};

/// Of a status word. The first that is set is reported.
constexpr ErrorFlag kStatusErrors[] = {
    {bit(31), DaxoHalSdErrorAddrOutOfRange},
    {bit(30), DaxoHalSdErrorAddrMisaligned},
    {bit(29), DaxoHalSdErrorBlockLenErr},
    {bit(28), DaxoHalSdErrorEraseSeqErr},
    {bit(27), DaxoHalSdErrorBadEraseParam},
    {bit(26), DaxoHalSdErrorWriteProtViolation},
    {bit(24), DaxoHalSdErrorLockUnlockFailed},
    {bit(23), DaxoHalSdErrorComCrcFailed},
    {bit(22), DaxoHalSdErrorIllegalCmd},
    {bit(21), DaxoHalSdErrorCardEccFailed},
    {bit(20), DaxoHalSdErrorCcErr},
    {bit(19), DaxoHalSdErrorGeneralUnknownErr},
    {bit(18), DaxoHalSdErrorStreamReadUnderrun},
    {bit(17), DaxoHalSdErrorStreamWriteOverrun},
    {bit(16), DaxoHalSdErrorCidCsdOverwrite},
    {bit(15), DaxoHalSdErrorWpEraseSkip},
    {bit(14), DaxoHalSdErrorCardEccDisabled},
    {bit(13), DaxoHalSdErrorEraseReset},
    {bit(3), DaxoHalSdErrorAkeSeqErr},
};

/// Of the short status beside a relative address.
constexpr ErrorFlag kAddressErrors[] = {
    {bit(14), DaxoHalSdErrorIllegalCmd},
    {bit(15), DaxoHalSdErrorComCrcFailed},
    {bit(13), DaxoHalSdErrorGeneralUnknownErr},
};

/// Of the controller's data path, the most telling first.
constexpr ErrorFlag kDataErrors[] = {
    {SDMMC_FLAG_DTIMEOUT, DaxoHalSdErrorDataTimeout},
    {SDMMC_FLAG_DCRCFAIL, DaxoHalSdErrorDataCrcFail},
    {SDMMC_FLAG_RXOVERR, DaxoHalSdErrorRxOverrun},
    {SDMMC_FLAG_TXUNDERR, DaxoHalSdErrorTxUnderrun},
};

Errors first_error(std::span<const ErrorFlag> table, uint32_t word) {
    for (const ErrorFlag& row : table) {
        if (word & row.flag) return error_bit(row.error);
    }
    return 0;
}

SdmmcResponse response_format(Response response) {
    switch (response) {
    case Response::None: return SDMMC_RESPONSE_NONE;
    case Response::Register: return SDMMC_RESPONSE_LONG;
    case Response::Conditions: return SDMMC_RESPONSE_SHORT_NO_CRC;
    default: return SDMMC_RESPONSE_SHORT;
    }
}

Errors check_response(Command command) {
    if (command.response != Response::Status && command.response != Response::Address) return 0;
    if (SDMMC1->RESPCMD.read() != command.index) return kCommandCrcFail;
    if (command.response == Response::Address) return first_error(kAddressErrors, response());

    const Errors errors = first_error(kStatusErrors, response());
    // A card that has sent its very last block has already read ahead, past its end.
    const bool read_ahead = command.index == kStopTransmission.index &&
                            errors == error_bit(DaxoHalSdErrorAddrOutOfRange);
    return read_ahead ? 0 : errors;
}

/// Moves what the FIFO holds to the front of `data`, and returns the rest of `data`.
std::span<uint8_t> drain_fifo(uint32_t flags, std::span<uint8_t> data) {
    if (flags & SDMMC_FLAG_RXFIFOE) return data;
    const size_t words = flags & SDMMC_FLAG_RXFIFOHF ? SDMMC_HALF_FIFO_WORDS : 1;
    for (size_t i = 0; i < words && !data.empty(); ++i) {
        const uint32_t word = SDMMC1->FIFO.read();
        memcpy(data.data(), &word, sizeof(word));
        data = data.subspan(sizeof(word));
    }
    return data;
}

}  // namespace

DaxoHalSdError translate_sd_error(Errors errors) {
    if (!errors) return DaxoHalSdErrorNone;
    if (!std::has_single_bit(errors) || errors == kCommandCrcFail || errors == kNoResponse) {
        return DaxoHalSdErrorOther;
    }
    if (errors == error_bit(DaxoHalSdErrorDataCrcFail)) return DaxoHalSdErrorDataCrcFail;
    return static_cast<DaxoHalSdError>(std::countr_zero(errors) - 1);
}

Errors data_errors(uint32_t flags) {
    Errors errors = 0;
    for (const ErrorFlag& row : kDataErrors) {
        if (flags & row.flag) errors |= error_bit(row.error);
    }
    return errors;
}

Errors send(Command command, uint32_t argument) {
    SDMMC1->ARG.write(argument);
    SDMMC1->CMD.write(SDMMC_CMD_INDEX(command.index) | command.flags | SDMMC_CMD_CPSMEN |
                      SDMMC_CMD_WAITRESP(response_format(command.response)));

    uint32_t flags = 0;
    const bool ended = precise_timer_wait_for(precise_timer_create(kTimeoutUs), [&] {
        flags = SDMMC1->STA.read();
        return (flags & SDMMC_FLAGS_COMMAND) && !(flags & SDMMC_FLAG_CPSMACT);
    });
    SDMMC1->ICR.write(SDMMC_FLAGS_COMMAND);

    if (!ended) return error_bit(DaxoHalSdErrorTimeout);
    if (flags & SDMMC_FLAG_CTIMEOUT) return kNoResponse;
    if (flags & SDMMC_FLAG_CCRCFAIL) return kCommandCrcFail;
    return check_response(command);
}

uint32_t CardRegister::bits(unsigned high, unsigned low) const {
    uint32_t value = 0;
    for (unsigned position = high + 1; position-- > low;) {
        value = value << 1 | (words[3 - position / 32] >> position % 32 & 1);
    }
    return value;
}

uint32_t response() {
    return SDMMC1->RESP[0].read();
}

CardRegister long_response() {
    CardRegister value;
    std::ranges::transform(SDMMC1->RESP, value.words.begin(), &Register::read);
    return value;
}

void start_low_speed(uint32_t clock_hz) {
    SDMMC1->CLKCR.write(SDMMC_CLKCR_HWFC_EN |
                        SDMMC_CLKCR_CLKDIV(clock_hz / (2 * kIdentificationHz)));
    SDMMC1->POWER.write(SDMMC_POWER_ON);
    daxo_delay_us(kPowerUpClocks * 1'000'000 / kIdentificationHz);
}

void set_bus(SdmmcWidth width, uint32_t divider) {
    SDMMC1->CLKCR.write(SDMMC_CLKCR_PWRSAV | SDMMC_CLKCR_HWFC_EN | SDMMC_CLKCR_WIDBUS(width) |
                        SDMMC_CLKCR_CLKDIV(divider));
}

void prepare_data(uint32_t size, uint32_t block_size, bool from_card) {
    SDMMC1->DTIMER.write(kDataTimeoutClocks);
    SDMMC1->DLEN.write(size);
    SDMMC1->DCTRL.write(SDMMC_DCTRL_DBLOCKSIZE(std::countr_zero(block_size)) |
                        (from_card ? SDMMC_DCTRL_DTDIR : 0));
}

DaxoHalSdError read_polled(Command command, uint32_t argument, std::span<uint8_t> data) {
    prepare_data(data.size(), data.size(), true);
    Errors errors = send(command, argument);

    const PreciseTimer timer = precise_timer_create(kTimeoutUs);
    while (!errors) {
        const uint32_t flags = SDMMC1->STA.read();
        data = drain_fifo(flags, data);
        errors = first_error(kDataErrors, flags);
        if (data.empty() && (flags & SDMMC_FLAG_DATAEND)) break;
        if (!errors && precise_timer_is_expired(timer)) errors = error_bit(DaxoHalSdErrorTimeout);
    }

    // Only a stop command brings the data path back to rest before its own timeout.
    if (errors && SDMMC1->STA.any(SDMMC_FLAG_DPSMACT)) send(kStopTransmission);
    SDMMC1->DCTRL.write(errors ? SDMMC_DCTRL_FIFORST : 0);
    SDMMC1->CMD.write(0);
    SDMMC1->ICR.write(SDMMC_FLAGS_STATIC);
    return translate_sd_error(errors);
}

}  // namespace sdmmc
