// The bring-up of an SD card.
#include "lib/daxo/daxo.h"
#include "lib/toolbox/timers.h"
#include "targets/k21/daxo_hal/sdmmc/card.h"

namespace sdmmc {
namespace {

/// 2.7 to 3.6 V, and a pattern that the card echoes.
constexpr uint32_t kInterfaceConditions = 0x1AA;
/// High capacity, a request for 1.8 V signals, 3.2 to 3.3 V.
constexpr uint32_t kWantedConditions = 0xC1100000;

constexpr uint32_t kNormalSpeedHz = 25'000'000;
constexpr uint32_t kHighSpeedHz = 50'000'000;
constexpr uint32_t kBusWidth4 = 2;

constexpr size_t kSdStatusSize = 64;
constexpr size_t kSdStatusUhsByte = 14;  ///< The speed grade and the allocation unit size.
constexpr size_t kScrSize = 8;
constexpr size_t kScrWidthsByte = 1;
constexpr uint8_t kScrWidth4 = bit(2);

DaxoHalSdError detect_version() {
    const Errors errors = send(kSdSendIfCond, kInterfaceConditions);
    if (errors == kNoResponse) {
        DAXO_LOG_D(kTag, "No response to CMD8, assume SD card v1.x");
        sdmmc1.info.version = DaxoHalSdVersion1;
        return command(kGoIdle);
    }
    if (errors) {
        DAXO_LOG_E(kTag, "Error sending CMD8");
        return translate_sd_error(errors);
    }
    DAXO_LOG_D(kTag, "Response to CMD8, assume SD card v2.x");
    sdmmc1.info.version = DaxoHalSdVersion2;
    return send(kAppCommand) ? DaxoHalSdErrorUnsupportedFeature : DaxoHalSdErrorNone;
}

DaxoHalSdError power_on() {
    if (const auto error = command(kGoIdle)) return error;
    if (const auto error = detect_version()) return error;
    for (unsigned poll = 0; poll < kMostPolls; ++poll) {
        if (const auto error = command(kAppCommand)) return error;
        if (send(kSdSendOpCond, kWantedConditions)) return DaxoHalSdErrorUnsupportedFeature;
        const uint32_t ocr = response();
        if (!(ocr & kOcrPoweredUp)) continue;

        sdmmc1.info.type = ocr & kOcrHighCapacity ? DaxoHalSdTypeHCXC : DaxoHalSdTypeSC;
        return DaxoHalSdErrorNone;
    }
    return DaxoHalSdErrorInvalidVoltRange;
}

DaxoHalSdError identify() {
    if (!SDMMC1->POWER.any(SDMMC_POWER_ON)) return DaxoHalSdErrorRequestNotApplicable;

    if (const auto error = command(kAllSendCid)) return error;
    const CardRegister cid = long_response();

    const PreciseTimer timer = precise_timer_create(kTimeoutUs);
    do {
        if (precise_timer_is_expired(timer)) return DaxoHalSdErrorTimeout;
        if (const auto error = command(kRelativeAddress)) return error;
        sdmmc1.card_rca = response() >> 16;
    } while (sdmmc1.card_rca == 0);

    if (const auto error = command(kSendCsd, sdmmc1.address())) return error;
    describe_card(cid, long_response());
    return command(kSelect, sdmmc1.address());
}

DaxoHalSdError reach_transfer_state(uint32_t clock_hz) {
    daxo_check(clock_hz != 0);
    start_low_speed(clock_hz);
    if (const auto error = step_with_code("sdmmc_power_on", power_on())) return error;
    if (const auto error = step_with_code("sdmmc_init_card", identify())) return error;
    return use_full_blocks();
}

/// By the last response.
bool locked() {
    return response() & kStatusLocked;
}

/// Leaves the card's block length at the register's size.
DaxoHalSdError read_register(Command app_command, std::span<uint8_t> data) {
    if (const auto error = command(kSetBlockLength, data.size())) return error;
    if (const auto error = command(kAppCommand, sdmmc1.address())) return error;
    return read_polled(app_command, 0, data);
}

DaxoHalSdError detect_speed() {
    if (locked()) return DaxoHalSdErrorLockUnlockFailed;
    uint8_t status[kSdStatusSize];
    if (const auto error = read_register(kSdSendStatus, status)) return error;

    DaxoHalSdInfo& info = sdmmc1.info;
    if (info.type != DaxoHalSdTypeHCXC) {
        info.speed = DaxoHalSdSpeedNormal;
    } else {
        info.speed = status[kSdStatusUhsByte] ? DaxoHalSdSpeedUltraHigh : DaxoHalSdSpeedHigh;
    }
    return use_full_blocks();
}

DaxoHalSdError read_scr(std::span<uint8_t> scr) {
    const DaxoHalSdError error = read_register(kSdSendScr, scr);
    if (error == DaxoHalSdErrorDataTimeout) DAXO_LOG_E(kTag, "SDTIMEOUT");
    if (error == DaxoHalSdErrorDataCrcFail) DAXO_LOG_E(kTag, "SDCRCFAIL");
    if (error == DaxoHalSdErrorRxOverrun) DAXO_LOG_E(kTag, "SDRXOVERR");
    if (error == DaxoHalSdErrorTimeout) DAXO_LOG_E(kTag, "SDMMC_ReadFIFO failed with timeout");
    return error;
}

DaxoHalSdError widen_card() {
    if (locked()) return step("SD Card unlock", DaxoHalSdErrorLockUnlockFailed);
    uint8_t scr[kScrSize];
    if (const auto error = read_scr(scr)) return error;
    if (!(scr[kScrWidthsByte] & kScrWidth4)) return DaxoHalSdErrorRequestNotApplicable;
    if (const auto error = command(kAppCommand, sdmmc1.address())) return error;
    return command(kSdSetBusWidth, kBusWidth4);
}

uint32_t divider_for(DaxoHalSdSpeed speed, uint32_t clock_hz) {
    if (clock_hz < kHighSpeedHz || speed == DaxoHalSdSpeedUltraHigh) return 0;
    return clock_hz / (2 * (speed == DaxoHalSdSpeedHigh ? kHighSpeedHz : kNormalSpeedHz));
}

DaxoHalSdError widen_bus(uint32_t clock_hz) {
    const DaxoHalSdError width_error = step_with_code("sdmmc_wide_bus_enable", widen_card());
    set_bus(SDMMC_WIDTH_4, divider_for(sdmmc1.info.speed, clock_hz));
    const DaxoHalSdError length_error = use_full_blocks();
    return width_error ? width_error : length_error;
}

}  // namespace

DaxoHalSdError start_sd(uint32_t clock_hz) {
    if (const auto error = step("sdmmc_init_card", reach_transfer_state(clock_hz))) return error;
    if (const auto error = step("sd_mmc_get_card_status", detect_speed())) return error;
    if (const auto error = step("sdmmc_config_wide_bus_operation", widen_bus(clock_hz)))
        return error;
    return step("sdmmc_wait_for_transfer_state", sdmmc_wait_for_transfer_state(kTimeoutUs));
}

}  // namespace sdmmc
