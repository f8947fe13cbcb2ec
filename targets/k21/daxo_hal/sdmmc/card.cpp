#include "targets/k21/daxo_hal/sdmmc/card.h"

#include <cinttypes>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/timers.h"
#include "targets/k21/chip/rcc.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"
#include "targets/k21/daxo_hal/daxo_hal_clock.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"

namespace sdmmc {
namespace {

constexpr uint32_t kSupplySettleMs = 135;
constexpr uint32_t kStateTransfer = 4;

uint32_t block_count(const CardRegister& csd, uint32_t sector_count) {
    switch (sdmmc1.info.type) {
    case DaxoHalSdTypeSC:
    case DaxoHalSdTypeMMCLowCapacity: {
        const uint64_t c_size = csd.bits(73, 62);
        const uint32_t c_size_mult = csd.bits(49, 47);
        const uint32_t read_bl_len = csd.bits(83, 80);
        return ((c_size + 1) << (c_size_mult + 2 + read_bl_len)) / kBlockSize;
    }
    case DaxoHalSdTypeHCXC: return (csd.bits(69, 48) + 1) * 1024;
    case DaxoHalSdTypeMMCHighCapacity: return sector_count;
    }
    DAXO_LOG_E(kTag, "Unknown SD/MMC type: %d", sdmmc1.info.type);
    daxo_crash("Unknown SD/MMC type");
}

/// Fills `text` with the characters from bit `high` down.
void copy_text(const CardRegister& cid, unsigned high, std::span<char> text) {
    for (char& character : text.first(text.size() - 1)) {
        character = static_cast<char>(cid.bits(high, high - 7));
        high -= 8;
    }
    text.back() = '\0';
}

}  // namespace

SdMmc sdmmc1;

DaxoHalSdError command(Command command, uint32_t argument) {
    return translate_sd_error(send(command, argument));
}

DaxoHalSdError step(const char* name, DaxoHalSdError error) {
    if (error) DAXO_LOG_E(kTag, "%s failed", name);
    return error;
}

DaxoHalSdError step_with_code(const char* name, DaxoHalSdError error) {
    if (error) DAXO_LOG_E(kTag, "%s failed with error 0x%08x", name, error);
    return error;
}

void describe_card(const CardRegister& cid, const CardRegister& csd, uint32_t sector_count) {
    DaxoHalSdInfo& info = sdmmc1.info;
    info.logical_block_count = block_count(csd, sector_count);
    info.logical_block_size = kBlockSize;

    // The SD layout, for an eMMC too.
    info.manufacturer_id = cid.bits(127, 120);
    copy_text(cid, 119, info.oem_id);
    copy_text(cid, 103, info.product_name);
    info.product_revision_major = cid.bits(63, 60);
    info.product_revision_minor = cid.bits(59, 56);
    info.product_serial_number = cid.bits(55, 24);
    info.manufacturing_year = 2000 + cid.bits(19, 12);
    info.manufacturing_month = cid.bits(11, 8);
}

DaxoHalSdError use_full_blocks() {
    const Errors errors = send(kSetBlockLength, kBlockSize);
    if (errors) DAXO_LOG_E(kTag, "SDMMC_CmdBlockLength failed with error 0x%08" PRIx32, errors);
    return translate_sd_error(errors);
}

DaxoHalSdError sdmmc_wait_for_transfer_state(uint32_t timeout_us) {
    const PreciseTimer timer = precise_timer_create(timeout_us);
    while (true) {
        // Read first, so that a thread that was preempted asks the card once more.
        const bool expired = precise_timer_is_expired(timer);
        if (const Errors errors = send(kSendStatus, sdmmc1.address())) {
            DAXO_LOG_E(kTag, "SDMMC_CmdSendStatus failed with error 0x%08" PRIx32, errors);
            return step_with_code("sdmmc_send_status", translate_sd_error(errors));
        }
        if (kStatusState.of(response()) == kStateTransfer) return DaxoHalSdErrorNone;
        if (expired) return step("sdmmc_get_card_state", DaxoHalSdErrorTimeout);
    }
}

}  // namespace sdmmc

using namespace sdmmc;

void daxo_hal_sdmmc_periph_init() {
    for (const GpioPin* pin : {&gpio_sd_card_d0, &gpio_sd_card_d1, &gpio_sd_card_d2,
                               &gpio_sd_card_d3, &gpio_sd_card_ck, &gpio_sd_card_cmd}) {
        daxo_hal_gpio_init_ex(pin, GpioModeAltFunctionPushPull, GpioPullNo, GpioSpeedMedium,
                              GpioAltFn12SDMMC1);
    }
    daxo::CriticalSection critical;
    RCC->CCIPR2.write_field(RCC_CCIPR2_SDMMCSEL, RCC_SDMMCSEL_PLL1P);
    daxo_hal_bus_enable(DaxoHalBusSDMMC1);
}

void daxo_hal_sdmmc_card_enable_power() {
    // The card is powered with the board.
    daxo_delay_ms(kSupplySettleMs);
}

DaxoHalSdError daxo_hal_sdmmc_init_card() {
    sdmmc1 = {};
    daxo_hal_sdmmc_periph_init();
    daxo_hal_sdmmc_card_enable_power();
    const uint32_t clock_hz = daxo_hal_clock_get_freq(DaxoHalClockHwSdMmc12);

    if (start_mmc(clock_hz) != DaxoHalSdErrorNone) {
        DAXO_LOG_I(kTag, "MMC init failed, trying SD card");
        if (const auto error = step("SD card init", start_sd(clock_hz))) return error;
    }
    sdmmc1.card_alive = true;
    return DaxoHalSdErrorNone;
}

bool daxo_hal_sd_alive() {
    return sdmmc1.card_alive;
}

DaxoHalSdError daxo_hal_sdmmc_get_card_info(DaxoHalSdInfo* info) {
    daxo_check(info);
    if (!sdmmc1.card_alive) return DaxoHalSdErrorCardAbsent;
    *info = sdmmc1.info;
    return DaxoHalSdErrorNone;
}
