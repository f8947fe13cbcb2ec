/*
 * Sets up three peripherals and a circular DMA transfer that together step through the matrix's
 * lines, and calls `on_sync_` at a chosen point of the cycle. `init` prepares everything with the
 * rows off, and `start` then lets TIM5 count, which moves the rest. A sync passes through two
 * interrupts: `data_sync_enable` arms the DMA's end of cycle, `on_cycle_end` arms TIM5's compare,
 * and `on_step_ending` makes the call and disarms it. Both the table the DMA reads and the ring
 * item must stay in place while the channel runs.
 */
#include "applications/services/front_display/scan.h"

#include "applications/services/front_display/pins.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/chip/gpdma.h"
#include "targets/k21/chip/irq.h"
#include "targets/k21/chip/rcc.h"
#include "targets/k21/chip/spi.h"
#include "targets/k21/chip/tim.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"
#include "targets/k21/daxo_hal/daxo_hal_dma.h"
#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"

using namespace front_display;

namespace {

/// A byte takes effect in the step after its own, so line 0 comes last.
constexpr std::array<uint8_t, kScanLineCount> kScanOrder = {
    0x11, 0x09, 0x19, 0x05, 0x15, 0x0D, 0x1D, 0x02, 0x12, 0x0A, 0x1A, 0x06,
    0x16, 0x0E, 0x1E, 0x40, 0x50, 0x48, 0x58, 0x44, 0x54, 0x4C, 0x5C, 0x01,
};
constexpr uint8_t kNoRow = 0x20;

// A step, in counts of 100 ns.
constexpr uint32_t kStepClockDivider = 16;
// 180 counts make 18 us. The sync at 170 leaves 1 us of the step, and the latch at 176 leaves 400
// ns.
constexpr uint32_t kStepLength = 180;
constexpr uint32_t kSyncAt = 170;
constexpr uint32_t kLatchAt = 176;

constexpr uint32_t kGreyClockDivider = 10;
constexpr uint32_t kGreyClocksPerStep = 138;

constexpr uint32_t kSpiDivideBy8 = 2;

constexpr PinFunction kPins[] = {
    {&gpio_front_display_scan_latch, GpioAltFn2TIM5},
    {&gpio_front_display_gclk, GpioAltFn3TIM8},
    {&gpio_front_display_scan_clk, GpioAltFn5SPI2},
    {&gpio_front_display_scan_sdi, GpioAltFn3SPI2},
};
constexpr DaxoHalBus kBuses[] = {DaxoHalBusTIM5, DaxoHalBusTIM8, DaxoHalBusSPI2};

/// A vector routine has no context.
FrontDisplayScan* the_scan;

void set_up_step_timer() {
    TIM5->PSC.write(kStepClockDivider - 1);
    TIM5->ARR.write(kStepLength - 1);
    TIM5->CCR1.write(kSyncAt);
    TIM5->CCR2.write(kLatchAt);
    // Channel 2 is active below its compare value and its polarity is inverted, so the latch line
    // is low for counts 0 to 175 and rises at 176.
    TIM5->CCMR1.write(TIM_CCMR1_OC1M(TIM_OUTPUT_TOGGLE) | TIM_CCMR1_OC2M(TIM_OUTPUT_PWM1));
    TIM5->CCER.write(TIM_CCER_CC1E | TIM_CCER_CC1P | TIM_CCER_CC2E | TIM_CCER_CC2P);
    // The prescaler is buffered; this forced update loads it before the first step.
    TIM5->EGR.write(TIM_EGR_UG);
    TIM5->CR2.write(TIM_CR2_MMS(TIM_MMS_UPDATE));

    // The sync has one microsecond until the step ends.
    nvic_set_level(IRQ_TIM5, 0);
    nvic_enable(IRQ_TIM5);
}

void set_up_grey_clock() {
    TIM8->PSC.write(kGreyClockDivider - 1);
    TIM8->ARR.write(1);
    // In one-pulse mode the timer stops at its update event, which the repetition counter holds
    // back for 138 periods. A period is 2 counts of 10 clocks, 125 ns at 160 MHz, so a burst takes
    // 17.25 us and ends before the next step's trigger.
    TIM8->RCR.write(kGreyClocksPerStep - 1);
    TIM8->CCR4.write(1);
    TIM8->CCMR2.write(TIM_CCMR2_OC4M(TIM_OUTPUT_PWM1) | TIM_CCMR2_OC4PE);
    TIM8->CCER.write(TIM_CCER_CC4NE | TIM_CCER_CC4NP);
    TIM8->EGR.write(TIM_EGR_UG);
    TIM8->CR1.write(TIM_CR1_OPM);
    TIM8->SMCR.write(TIM_SMCR_TS_ITR4 | TIM_SMCR_SMS(TIM_SMS_TRIGGER));
    // An advanced timer drives no output pin until its main output is enabled.
    TIM8->BDTR.write(TIM_BDTR_MOE);
}

void set_up_row_port() {
    {
        daxo::CriticalSection critical;
        // The register also selects other peripherals' clocks, so the read and the write back must
        // not be interrupted.
        RCC->CCIPR1.write_field(RCC_CCIPR1_SPI2SEL, RCC_KERNEL_SYSCLK);
    }
    // With software slave select the internal level must be high before the port becomes master,
    // or it reports a mode fault. The configuration registers can be written only while the port
    // is disabled, so `SPE` comes after them.
    SPI2->CR1.write(SPI_CR1_SSI);
    SPI2->CFG1.write(SPI_CFG1_MBR(kSpiDivideBy8) | SPI_CFG1_DSIZE(8 - 1) | SPI_CFG1_TXDMAEN);
    SPI2->CFG2.write(SPI_CFG2_MASTER | SPI_CFG2_SSM | SPI_CFG2_COMM(SPI_COMM_TX));
    SPI2->CR1.set(SPI_CR1_SPE);
    SPI2->CR1.set(SPI_CR1_CSTART);
    SPI2->TXDR.write_byte(kNoRow);
}

}  // namespace

void FrontDisplayScan::init() {
    // Set before TIM5's interrupt is enabled, as the vector routine uses it unchecked.
    the_scan = this;
    // Fills the table with `kNoRow` before the DMA can read it.
    output_enable(false);
    for (const DaxoHalBus bus : kBuses) daxo_hal_bus_enable(bus);
    claim_pins(kPins);
    set_up_step_timer();
    set_up_grey_clock();
    set_up_row_port();
    start_dma();
}

void FrontDisplayScan::start_dma() {
    daxo_check(daxo_hal_dma_allocate_gpdma_channel(&dma_channel_));
    daxo_hal_interrupt_set_isr_ex(
        DaxoHalInterruptId{daxo_hal_dma_get_gpdma_interrupt_id(dma_channel_)},
        DaxoHalInterruptPriorityKamiSama, daxo::thunk<&FrontDisplayScan::on_cycle_end>, this);

    constexpr uint32_t kUpdates = DMA_CLLR_USA | DMA_CLLR_ULL;
    ring_.source = bus_address(scan_order_table_);
    // The item's link names the item itself. At the end of each block the channel reloads its
    // source and this link, and so repeats the table without the processor.
    ring_.link = kUpdates | (bus_address(&ring_) & DMA_CLLR_LA);

    const DmaChannel dma = gpdma_channel(dma_channel_);
    const DmaConfig config = {
        .request = DMA_REQUEST_ROW_SCAN,
        .direction = DmaDirection::ToPeripheral,
        .source = {.address = ring_.source, .increment = true},
        .destination = {.address = SPI2->TXDR.address()},
        .size = sizeof(scan_order_table_),
        .priority = DmaPriority::High,
    };
    dma_configure(dma, config);
    dma_link(dma, &ring_, kUpdates);
    dma_start(dma);
}

void FrontDisplayScan::start() {
    TIM5->CR1.set(TIM_CR1_CEN);
}

void FrontDisplayScan::deinit() {
    // In the order in which one interrupt arms the next.
    daxo_hal_dma_free_gpdma_channel(dma_channel_);
    nvic_disable(IRQ_TIM5);
    release_pins(kPins);
    for (const DaxoHalBus bus : kBuses) daxo_hal_bus_disable(bus);
    // An interrupt raised after it was disabled stays pending and would run as soon as the next
    // `init` enables it. With the timer's clock off no new one can follow.
    nvic_clear_pending(IRQ_TIM5);
}

void FrontDisplayScan::output_enable(bool enable) {
    for (size_t step = 0; step < kScanLineCount; ++step) {
        // The DMA reads the table as it runs, so a change shows from the next byte it fetches, and
        // in all lines after at most one cycle of 24 steps, 432 us.
        scan_order_table_[step] = enable ? kScanOrder[step] : kNoRow;
    }
}

void FrontDisplayScan::data_sync_enable() {
    const DmaChannel dma = gpdma_channel(dma_channel_);
    // A cycle that ended between the two would raise the interrupt late, in some other step.
    daxo::CriticalSection critical;
    // Each cycle sets the flag whether or not anyone listens. An old one left standing would raise
    // the interrupt at once, in the middle of a cycle. The enable bit has the same position in
    // `CCR` as the flag here.
    dma->CFCR.write(DMA_FLAG_TC);
    dma->CCR.set(DMA_FLAG_TC);
}

void FrontDisplayScan::on_cycle_end() {
    gpdma_channel(dma_channel_)->CCR.clear(DMA_FLAG_TC);
    // The compare flag is set in every step even with its interrupt off, so it is cleared before
    // arming. Writing ones leaves the other flags as they are.
    TIM5->SR.write(~TIM_SR_CC1IF);
    TIM5->DIER.write(TIM_DIER_CC1IE);
}

void FrontDisplayScan::on_step_ending() {
    // Called before disarming, as only the last microsecond of the step is left for it.
    on_sync_();
    TIM5->DIER.write(0);
}

void TIM5_IRQHandler() {
    the_scan->on_step_ending();
}
