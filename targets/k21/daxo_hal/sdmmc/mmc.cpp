// The bring-up of an eMMC.
#include <cstring>

#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/sdmmc/card.h"

namespace sdmmc {
namespace {

/// Sector addressing, 2.7 to 3.6 V.
constexpr uint32_t kWantedConditions = 0xC0FF8000;
constexpr uint32_t kHighSpeedHz = 52'000'000;
constexpr uint32_t kSwitchWriteByte = 0x03000000;

/// Bytes of the extended CSD.
enum ExtCsd : uint8_t {
    BusWidth = 183,
    HsTiming = 185,
    PowerClass = 187,
    DeviceType = 196,
    PowerClass52MHz = 200,
    PowerClass26MHz = 201,
    SectorCount = 212,
    PowerClassDdr = 238,
};

constexpr uint8_t kBusWidth4 = 1;
constexpr uint8_t kBusWidth4Ddr = 5;
constexpr uint8_t kTimingHighSpeed = 1;
constexpr uint8_t kTypeHighSpeed = bit(1);
constexpr uint8_t kTypeDdr = bit(2);
constexpr Field kPowerClassOf4Bits{0, 4};

/// Static for the sake of the storage thread's stack.
uint8_t ext_csd[kBlockSize];

DaxoHalSdError read_ext_csd() {
    return read_polled(kMmcSendExtCsd, sdmmc1.address(), ext_csd);
}

DaxoHalSdError power_on() {
    if (const auto error = command(kGoIdle)) return error;
    for (unsigned poll = 0; poll < kMostPolls; ++poll) {
        if (const auto error = command(kMmcSendOpCond, kWantedConditions)) return error;
        const uint32_t ocr = response();
        if (!(ocr & kOcrPoweredUp)) continue;

        const bool high = (ocr & 0xFF000000) == (kOcrPoweredUp | kOcrHighCapacity);
        DAXO_LOG_D(kTag, "Found %s capacity MMC", high ? "high" : "low");
        sdmmc1.info.type = high ? DaxoHalSdTypeMMCHighCapacity : DaxoHalSdTypeMMCLowCapacity;
        return DaxoHalSdErrorNone;
    }
    return DaxoHalSdErrorInvalidVoltRange;
}

DaxoHalSdError identify() {
    if (!SDMMC1->POWER.any(SDMMC_POWER_ON)) return DaxoHalSdErrorRequestNotApplicable;

    if (const auto error = command(kAllSendCid)) return error;
    const CardRegister cid = long_response();
    // As with an SD card, the address is taken from the response, not assigned.
    if (const auto error = command(kRelativeAddress)) return error;
    sdmmc1.card_rca = response() >> 16;
    if (const auto error = command(kSendCsd, sdmmc1.address())) return error;
    const CardRegister csd = long_response();

    if (const auto error = command(kSelect, sdmmc1.address())) return error;
    if (const auto error = command(kSendStatus, sdmmc1.address())) return error;
    if (const auto error = read_ext_csd()) return error;

    uint32_t sector_count;
    memcpy(&sector_count, &ext_csd[SectorCount], sizeof(sector_count));
    describe_card(cid, csd, sector_count);
    return command(kSendStatus, sdmmc1.address());
}

DaxoHalSdError reach_transfer_state(uint32_t clock_hz) {
    if (clock_hz == 0) return DaxoHalSdErrorParam;
    start_low_speed(clock_hz);
    if (const auto error = step_with_code("sdmmc_mmc_power_on", power_on())) return error;
    if (const auto error = step_with_code("sdmmc_mmc_init_card", identify())) return error;
    return use_full_blocks();
}

DaxoHalSdError send_switch(ExtCsd index, uint8_t value) {
    return command(kMmcSwitch, kSwitchWriteByte | index << 16 | value << 8);
}

/// Gives `refusal` when the card reports that it has not made the switch.
DaxoHalSdError wait_for_switch(DaxoHalSdError refusal) {
    uint32_t status = 0;  // Collected, since the card reports an error only once.
    for (unsigned poll = 0; poll < kMostPolls; ++poll) {
        if (const auto error = command(kSendStatus, sdmmc1.address())) return error;
        status |= response();
        if (!(status & kStatusReadyForData)) continue;
        return status & kStatusSwitchError ? refusal : DaxoHalSdErrorNone;
    }
    return DaxoHalSdErrorTimeout;
}

/// Lets the card draw the current that the byte `needed` names for a mode.
DaxoHalSdError set_power_class(ExtCsd needed) {
    const uint8_t power_class = kPowerClassOf4Bits.of(ext_csd[needed]);
    if (power_class != kPowerClassOf4Bits.of(ext_csd[PowerClass])) {
        send_switch(PowerClass, power_class);
        wait_for_switch(DaxoHalSdErrorNone);
    }
    return read_ext_csd();
}

DaxoHalSdError switch_mode(ExtCsd power_class, ExtCsd index, uint8_t value,
                           DaxoHalSdError refusal) {
    if (const auto error = set_power_class(power_class)) return error;
    if (const auto error = send_switch(index, value)) return error;
    return wait_for_switch(refusal);
}

DaxoHalSdError widen_bus() {
    const auto error =
        switch_mode(PowerClass26MHz, BusWidth, kBusWidth4, DaxoHalSdErrorGeneralUnknownErr);
    if (!error) SDMMC1->CLKCR.write_field(SDMMC_CLKCR_WIDBUS, SDMMC_WIDTH_4);
    return error;
}

DaxoHalSdError raise_speed(uint32_t clock_hz) {
    constexpr DaxoHalSdError kRefusal = DaxoHalSdErrorUnsupportedFeature;
    const uint8_t type = ext_csd[DeviceType];
    const uint32_t divider = clock_hz > kHighSpeedHz ? clock_hz / (2 * kHighSpeedHz) + 1 : 0;

    if (type & (kTypeHighSpeed | kTypeDdr)) {
        const auto error = switch_mode(PowerClass52MHz, HsTiming, kTimingHighSpeed, kRefusal);
        if (error) return error;
        set_bus(SDMMC_WIDTH_4, divider);
        SDMMC1->CLKCR.set(SDMMC_CLKCR_BUSSPEED);
    }
    // The controller needs a divided clock to use both edges.
    if ((type & kTypeDdr) && divider != 0) {
        const auto error = switch_mode(PowerClassDdr, BusWidth, kBusWidth4Ddr, kRefusal);
        if (error) return error;
        SDMMC1->CLKCR.set(SDMMC_CLKCR_DDR);
    }
    return sdmmc_wait_for_transfer_state(kTimeoutUs);
}

}  // namespace

DaxoHalSdError start_mmc(uint32_t clock_hz) {
    if (const auto error = step("sdmmc_init_mmc", reach_transfer_state(clock_hz))) return error;
    if (const auto error = step("sdmmc_mmc_wide_bus_mode", widen_bus())) return error;
    return step("sdmmc_mmc_config_speed_bus_mode", raise_speed(clock_hz));
}

}  // namespace sdmmc
