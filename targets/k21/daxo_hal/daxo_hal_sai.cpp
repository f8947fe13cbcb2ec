#include "targets/k21/daxo_hal/daxo_hal_sai.h"

#include <cinttypes>

#include "lib/daxo/daxo.h"
#include "lib/drivers/ns4168/ns4168.h"
#include "targets/k21/chip/gpdma.h"
#include "targets/k21/chip/rcc.h"
#include "targets/k21/chip/sai.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"
#include "targets/k21/daxo_hal/daxo_hal_clock.h"
#include "targets/k21/daxo_hal/daxo_hal_dma.h"
#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"

namespace {

constexpr char kTag[] = "DaxoHalSAI";
constexpr uint32_t kSampleRateHz = 44'100;
constexpr uint32_t kSlotBits = 16;
constexpr uint32_t kLargestDivider = 63;

constexpr unsigned kSilentHalfFrames = 8;
constexpr uint32_t kManualHalfClockUs = 22;

struct DmaError {
    uint32_t flag;
    const char* message;
};

constexpr DmaError kDmaErrors[] = {
    {DMA_FLAG_TO, "SAI DMA trigger overrun"},
    {DMA_FLAG_USE, "SAI DMA user setting error Hi"},
    {DMA_FLAG_ULE, "SAI DMA user setting error Lo"},
    {DMA_FLAG_DTE, "SAI DMA data transfer error"},
};

enum DaxoHalSaiPinDriver { DaxoHalSaiPinDriverPeripheral, DaxoHalSaiPinDriverManual };

struct DaxoHalSai {
    DaxoHalSaiCallback callback;
    void* callback_context;
    uint32_t dma_channel;
    /// Also the channel's linked-list item: after each pass it reloads its source from this word.
    volatile uint32_t dma_data_ptr;
    uint32_t dma_data_size;
    NS4168* ns4168;
} daxo_hal_sai;

DmaChannel channel() {
    return gpdma_channel(daxo_hal_sai.dma_channel);
}

/// Gives up after some 4 ms.
bool poll(const Register& status, uint32_t flag, bool level) {
    for (uint32_t reads = 4 * (SystemCoreClock / 7000); reads > 0; --reads) {
        if (status.any(flag) == level) return true;
    }
    return false;
}

/// The block stops only at the end of a frame.
bool set_block_enabled(bool enabled) {
    SAI1->CR1.assign(SAI_CR1_SAIEN, enabled);
    return poll(SAI1->CR1, SAI_CR1_SAIEN, enabled);
}

void daxo_hal_sai_init_pins(DaxoHalSaiPinDriver driver) {
    for (const GpioPin* pin : {&gpio_i2s_sd, &gpio_i2s_fs, &gpio_i2s_sck}) {
        if (driver == DaxoHalSaiPinDriverManual) {
            daxo_hal_gpio_init_simple(pin, GpioModeOutputPushPull);
        } else {
            daxo_hal_gpio_init_ex(pin, GpioModeAltFunctionPushPull, GpioPullNo, GpioSpeedLow,
                                  GpioAltFn13SAI1);
        }
    }
}

uint32_t choose_divider() {
    const uint32_t clock_hz = daxo_hal_clock_get_freq(DaxoHalClockHwSAI1);
    const uint32_t tenths = 10 * clock_hz / (SAI_CLOCKS_PER_FRAME * kSampleRateHz);
    const uint32_t divider = (tenths + 1) / 10;  // Rounds up from .9 only.
    daxo_check(divider <= kLargestDivider);

    const uint32_t rate_hz = clock_hz / (SAI_CLOCKS_PER_FRAME * divider);
    const float error_percent = (float(rate_hz) - kSampleRateHz) * 100 / kSampleRateHz;
    DAXO_LOG_I(kTag, "mckdiv: %" PRIu32 ", real_freq: %" PRIu32, divider, rate_hz);
    DAXO_LOG_I(kTag, "error: %.2f%%", double(error_percent));
    return divider;
}

/// I2S framing, with each sample in both slots.
void configure_block() {
    SAI1->GCR.write(0);
    SAI1->CR1.write(SAI_CR1_DS(SAI_DS_16_BITS) | SAI_CR1_CKSTR | SAI_CR1_MONO |
                    SAI_CR1_MCKDIV(choose_divider()));
    SAI1->CR2.write(0);
    SAI1->FRCR.write(SAI_FRCR_FRL(2 * kSlotBits - 1) | SAI_FRCR_FSALL(kSlotBits - 1) |
                     SAI_FRCR_FSDEF | SAI_FRCR_FSOFF);
    SAI1->SLOTR.write(SAI_SLOTR_SLOTSZ(SAI_SLOTSZ_16_BITS) | SAI_SLOTR_NBSLOT(2 - 1) |
                      SAI_SLOTR_SLOTEN.mask());
    SAI1->PDMCR.write(0);
}

void report(DaxoHalSaiEvent event) {
    if (daxo_hal_sai.callback) daxo_hal_sai.callback(event, daxo_hal_sai.callback_context);
}

void daxo_hal_sai_isr(void*) {
    if (dma_take_flag(channel(), DMA_FLAG_TC)) report(DaxoHalSaiEventTransferComplete);
    if (dma_take_flag(channel(), DMA_FLAG_HT)) report(DaxoHalSaiEventHalfTransfer);
    for (const DmaError& error : kDmaErrors) {
        if (dma_take_flag(channel(), error.flag)) daxo_crash(error.message);
    }
}

void daxo_hal_sai_init_dma() {
    daxo_check(daxo_hal_dma_allocate_gpdma_channel(&daxo_hal_sai.dma_channel));
    channel()->CCR.set(DMA_FLAGS_ALL & ~DMA_FLAG_SUSP);
    const uint32_t interrupt = daxo_hal_dma_get_gpdma_interrupt_id(daxo_hal_sai.dma_channel);
    daxo_hal_interrupt_set_isr(static_cast<DaxoHalInterruptId>(interrupt), daxo_hal_sai_isr,
                               nullptr);
}

void daxo_hal_sai_start_dma() {
    daxo_check(daxo_hal_sai.dma_data_ptr && daxo_hal_sai.dma_data_size);
    daxo_check(!channel()->CCR.any(DMA_CCR_EN));
    const DmaConfig config = {
        .request = DMA_REQUEST_SAI1_A,
        .direction = DmaDirection::ToPeripheral,
        .source = {.address = daxo_hal_sai.dma_data_ptr,
                   .increment = true,
                   .width = DmaWidth::HalfWord,
                   .burst = 8,
                   .port = 1},
        .destination = {.address = SAI1->DR.address(), .width = DmaWidth::HalfWord},
        .size = static_cast<uint16_t>(daxo_hal_sai.dma_data_size),
        .priority = DmaPriority::High,
        .link_port = 1,
    };
    dma_configure(channel(), config);
    dma_link(channel(), &daxo_hal_sai.dma_data_ptr, DMA_CLLR_USA);
    dma_start(channel());
}

bool daxo_hal_sai_stop_dma() {
    if (!channel()->CCR.any(DMA_CCR_EN)) return true;
    channel()->CCR.set(DMA_CCR_SUSP);
    if (!poll(channel()->CSR, DMA_FLAG_SUSP, true)) return false;
    channel()->CCR.set(DMA_CCR_RESET);
    // A flag left set would answer the next stop before the channel has come to rest.
    channel()->CFCR.write(DMA_FLAG_SUSP);
    return true;
}

void clock_out_silence() {
    daxo_hal_sai_init_pins(DaxoHalSaiPinDriverManual);
    daxo_hal_gpio_write(&gpio_i2s_sd, false);
    for (unsigned half_frame = 0; half_frame < kSilentHalfFrames; ++half_frame) {
        daxo_hal_gpio_write(&gpio_i2s_fs, half_frame % 2);
        for (unsigned edge = 0; edge < 2 * kSlotBits; ++edge) {
            daxo_hal_gpio_write(&gpio_i2s_sck, edge % 2 == 0);
            daxo_delay_us(kManualHalfClockUs);
        }
    }
    daxo_hal_sai_init_pins(DaxoHalSaiPinDriverPeripheral);
}

}  // namespace

bool daxo_hal_sai_init() {
    RCC->CCIPR2.write_field(RCC_CCIPR2_SAI1SEL, RCC_SAI1SEL_PLL1P);
    daxo_hal_bus_enable(DaxoHalBusSAI1);
    daxo_hal_sai_init_pins(DaxoHalSaiPinDriverPeripheral);
    daxo_hal_sai.ns4168 = ns4168_alloc(&gpio_audio_en);
    ns4168_init(daxo_hal_sai.ns4168);

    if (!set_block_enabled(false)) {
        DAXO_LOG_E(kTag, "daxo_hal_sai_disable failed");
        return false;
    }
    configure_block();
    daxo_hal_sai_init_dma();
    SAI1->CR1.set(SAI_CR1_DMAEN);
    DAXO_LOG_I(kTag, "daxo_hal_sai_init done");
    return true;
}

void daxo_hal_sai_set_buffer(const int16_t* buffer, uint32_t buffer_depth) {
    daxo_check(buffer && buffer_depth > 0);
    daxo_check(buffer_depth <= DMA_CBR1_BNDT.mask() / sizeof(*buffer));
    daxo_hal_sai.dma_data_ptr = bus_address(buffer);
    daxo_hal_sai.dma_data_size = buffer_depth * sizeof(*buffer);
}

void daxo_hal_sai_set_callback(DaxoHalSaiCallback callback, void* context) {
    daxo_hal_sai.callback = callback;
    daxo_hal_sai.callback_context = context;
}

void daxo_hal_sai_start() {
    daxo::CriticalSection critical;
    daxo_hal_sai_start_dma();
    daxo_check(set_block_enabled(true));
}

void daxo_hal_sai_stop() {
    daxo::CriticalSection critical;
    daxo_check(set_block_enabled(false));
    daxo_check(daxo_hal_sai_stop_dma());
    // Or the next sound would begin with the last samples of this one.
    SAI1->CR2.set(SAI_CR2_FFLUSH);
}

void daxo_hal_sai_enable_amplifier() {
    daxo::CriticalSection critical;
    ns4168_power_on(daxo_hal_sai.ns4168, Ns4168Hpf_65Hz);
    clock_out_silence();
}

void daxo_hal_sai_disable_amplifier() {
    daxo::CriticalSection critical;
    ns4168_power_off(daxo_hal_sai.ns4168);
}
