/// The row scan, which runs without the processor.
///
/// TIM5 sets the pace, 18 us a step. In each step a DMA ring sends the next line's byte through
/// SPI2 to the row shift registers, TIM8 gives the LED drivers a burst of grey-scale clocks, and
/// TIM5's second channel latches the byte at the end.
#pragma once

#include "applications/services/front_display/encoder.h"
#include "lib/daxo/bind.h"
#include "lib/daxo/owned.h"

/// There is only one.
class FrontDisplayScan : daxo::Pinned {
public:
    /// `on_sync` runs in an interrupt that must not call the kernel.
    explicit FrontDisplayScan(daxo::Callback<void()> on_sync) : on_sync_(on_sync) {}

    /// Takes the hardware, with all rows off.
    void init();
    void start();
    void deinit();

    /// Also from an interrupt.
    void output_enable(bool enable);

    /// Has `on_sync` called once, just before the scan next begins with its first line.
    void data_sync_enable();

    /// For TIM5's vector routine.
    void on_step_ending();

private:
    /// Brings the channel back to the table's start, and to itself.
    struct alignas(8) RingItem {
        uint32_t source;
        uint32_t link;
    };

    void start_dma();
    void on_cycle_end();

    daxo::Callback<void()> on_sync_;
    uint32_t dma_channel_ = 0;
    volatile RingItem ring_{};
    volatile uint8_t scan_order_table_[front_display::kScanLineCount]{};
};
