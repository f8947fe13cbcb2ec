/*
 * Drives the LED driver chips through OCTOSPI1, fed by one DMA channel. Register writes and the
 * first black frame are sent at once and polled to their end, before the scan runs. Later frames
 * are only loaded into the channel: the scan calls `on_sync`, which starts the transfer, and the
 * completion interrupt clears `sending_` and reports the frame once the driver counts as started.
 * `wire_frame_` must not change while `sending_` is set, because the DMA reads straight from it.
 */
#include "applications/services/front_display/driver.h"

#include "applications/services/front_display/pins.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/chip/gpdma.h"
#include "targets/k21/chip/octospi.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"
#include "targets/k21/daxo_hal/daxo_hal_dma.h"
#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"

using namespace front_display;

namespace {

constexpr uint32_t kClockDivider = 8;
constexpr uint8_t kDmaBurst = 64;

/// The chips wake up with noise in their memories, which must not reach the LEDs.
constexpr unsigned kBlackFramesAtStart = 11;
constexpr uint32_t kBlackFrameIntervalMs = 5;

/// After these the chips are in step with the scan, and stay so by counting its clocks.
constexpr uint8_t kVsyncsAtStart = 10;

// The first data line carries the chips' data and the second their latch enable, so each clock
// moves one bit of both.
constexpr PinFunction kPins[] = {
    {&gpio_front_display_sdi_ospi_d0, GpioAltFn10OCTOSPI1},
    {&gpio_front_display_le_ospi_d1, GpioAltFn10OCTOSPI1},
    {&gpio_front_display_dclk_ospi_clk, GpioAltFn10OCTOSPI1},
};
constexpr DaxoHalBus kBuses[] = {DaxoHalBusOCTOSPIM, DaxoHalBusOCTOSPI1};

// The fields of the chips' registers that are not left at 0.

struct LedDriverCfg1 {
    static constexpr Field data_mapping_en{4, 2}, scan_line{8, 5};
};
struct LedDriverCfg2 {
    static constexpr Field text_ghost_opt_dis{0, 1}, igain{1, 8}, i_div4n{9, 1}, blanking{10, 5};
};
struct LedDriverCfg3 {
    static constexpr Field test_cfg{0, 2}, up_sel{2, 1}, pwm_add{4, 4}, reg_en{8, 1},
        test_12_14{12, 3};
};
struct LedDriverCfg4 {
    static constexpr Field mapping_en{0, 1}, pwm_add_en{14, 1};
};

constexpr uint16_t kCfg1 =
    LedDriverCfg1::data_mapping_en(3) | LedDriverCfg1::scan_line(kScanLineCount - 1);
constexpr uint16_t kCfg3 = LedDriverCfg3::test_cfg(3) | LedDriverCfg3::up_sel(1) |
                           LedDriverCfg3::pwm_add(15) | LedDriverCfg3::reg_en(1) |
                           LedDriverCfg3::test_12_14(4);
constexpr uint16_t kCfg4 = LedDriverCfg4::mapping_en(1) | LedDriverCfg4::pwm_add_en(1);

// Blanking is the one field that differs between colours. It has five bits, so 31 is the most it
// can take: `cfg2(31)` is 0x7FFF and `cfg2(23)` is 0x5FFF.
constexpr uint16_t cfg2(uint32_t blanking) {
    return LedDriverCfg2::text_ghost_opt_dis(1) | LedDriverCfg2::igain(255) |
           LedDriverCfg2::i_div4n(1) | LedDriverCfg2::blanking(blanking);
}

// Each write holds one word per colour, which `encode_register_write` repeats for every chip. The
// enabling command comes last, after the settings, and its words are zero.
constexpr RegisterWrite kConfiguration[] = {
    {LedDriverCmdWriteCfg1, {kCfg1, kCfg1, kCfg1}},
    {LedDriverCmdWriteCfg2, {cfg2(31), cfg2(28), cfg2(23)}},
    {LedDriverCmdWriteCfg3, {kCfg3, kCfg3, kCfg3}},
    {LedDriverCmdWriteCfg4, {kCfg4, kCfg4, kCfg4}},
    {LedDriverCmdEnOp, {}},
};

}  // namespace

void FrontDisplayDriver::start(uint8_t brightness) {
    vsync_count_ = 0;
    set_brightness(brightness);
    scan_.init();
    set_up_port();
    configure_chips();
    encoder_.encode_black(wire_frame_);
    // The black frame was written without `staged_`, so what that remembers of the wire frame no
    // longer holds.
    staged_.forget_wire();
    send_and_wait(wire_frame_);

    scan_.start();
    // Each of these transfers is started by an `on_sync`, so eleven frames use up all ten vsync
    // bytes before the first real frame. The waits alone take at least 11 * 5 = 55 ms.
    for (unsigned count = 0; count < kBlackFramesAtStart; ++count) {
        send_at_sync();
        do {
            daxo_delay_ms(kBlackFrameIntervalMs);
        } while (sending_);
    }
    enable_rows(true);
    started_ = true;
}

void FrontDisplayDriver::stop() {
    // Cleared first, so that a transfer ending now is not reported. The scan stops before the
    // channel is freed, or `on_sync` could start a channel that is no longer ours.
    started_ = false;
    scan_.deinit();
    daxo_hal_dma_free_gpdma_channel(dma_channel_);
    release_pins(kPins);
    for (const DaxoHalBus bus : kBuses) daxo_hal_bus_disable(bus);
    // An abandoned transfer raises no interrupt to clear this.
    sending_ = false;
}

void FrontDisplayDriver::send_frame() {
    daxo_check(is_idle());
    staged_.encode(encoder_, wire_frame_);
    send_at_sync();
}

void FrontDisplayDriver::set_up_port() {
    for (const DaxoHalBus bus : kBuses) daxo_hal_bus_enable(bus);
    claim_pins(kPins);
    OCTOSPIM->P1CR.write(OCTOSPIM_PCR_CLKEN | OCTOSPIM_PCR_IOLEN);

    // One endless data phase: the port clocks out whatever it is given, and waits in between.
    OCTOSPI1->DCR1.write(OCTOSPI_DCR1_MTYP(OCTOSPI_MTYP_STANDARD) | OCTOSPI_DCR1_DEVSIZE.mask());
    // The register takes the divider less one: 7 for a division by 8.
    OCTOSPI1->DCR2.write(OCTOSPI_DCR2_PRESCALER(kClockDivider - 1));
    OCTOSPI1->DLR.write(OCTOSPI_DLR_UNDEFINED);
    OCTOSPI1->CCR.write(OCTOSPI_CCR_DMODE(OCTOSPI_DMODE_TWO_LINES));
    OCTOSPI1->CR.write(OCTOSPI_CR_FMODE(OCTOSPI_FMODE_INDIRECT_WRITE) | OCTOSPI_CR_DMAEN |
                       OCTOSPI_CR_EN);

    daxo_check(daxo_hal_dma_allocate_gpdma_channel(&dma_channel_));
    daxo_hal_interrupt_set_isr_ex(
        DaxoHalInterruptId{daxo_hal_dma_get_gpdma_interrupt_id(dma_channel_)},
        DaxoHalInterruptPriorityHighest, daxo::thunk<&FrontDisplayDriver::on_transfer_complete>,
        this);
}

void FrontDisplayDriver::configure_chips() {
    for (const RegisterWrite& write : kConfiguration) {
        encode_register_write(write, wire_register_);
        // Waits because all the writes share one buffer, which the DMA must have read before the
        // next is encoded.
        send_and_wait(wire_register_);
    }
}

// Prepares the channel without starting it. The size field has 16 bits, so `words` must stay below
// 65,536 bytes.
void FrontDisplayDriver::load_dma(std::span<const WireWord> words) {
    const DmaChannel dma = gpdma_channel(dma_channel_);
    const DmaConfig config = {
        .request = DMA_REQUEST_OCTOSPI1,
        .direction = DmaDirection::ToPeripheral,
        .source = {.address = bus_address(words.data()), .increment = true, .burst = kDmaBurst},
        .destination = {.address = OCTOSPI1->DR.address(), .burst = kDmaBurst},
        .size = static_cast<uint16_t>(words.size_bytes()),
        .priority = DmaPriority::High,
        .block_requests = true,
    };
    // The words must be in memory before the channel can start.
    cpu_synchronize();
    // A completion flag left from the last transfer would end the wait in `send_and_wait` at once,
    // or raise the interrupt as soon as it is enabled.
    dma->CFCR.write(DMA_FLAG_TC);
    dma_configure(dma, config);
}

void FrontDisplayDriver::send_and_wait(std::span<const WireWord> words) {
    const DmaChannel dma = gpdma_channel(dma_channel_);
    load_dma(words);
    dma_start(dma);
    dma->CSR.wait_until_set(DMA_FLAG_TC);
}

void FrontDisplayDriver::send_at_sync() {
    // Set before the sync is enabled: a completion that came first would have its clearing
    // overwritten, and the driver would seem busy for good.
    sending_ = true;
    load_dma(wire_frame_);
    gpdma_channel(dma_channel_)->CCR.set(DMA_FLAG_TC);
    scan_.data_sync_enable();
}

void FrontDisplayDriver::on_sync() {
    if (vsync_count_ < kVsyncsAtStart) {
        // Written straight to the port before the DMA starts, so it goes out ahead of the frame.
        OCTOSPI1->DR.write_byte(kVsyncByte);
        ++vsync_count_;
    }
    dma_start(gpdma_channel(dma_channel_));
}

void FrontDisplayDriver::on_transfer_complete() {
    gpdma_channel(dma_channel_)->CCR.clear(DMA_FLAG_TC);
    // Cleared before the callback, so that whoever is told already finds the driver idle.
    sending_ = false;
    if (started_) on_frame_sent_();
}
