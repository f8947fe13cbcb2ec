/// The LED drivers behind OCTOSPI1, and the row scan that they keep step with.
#pragma once

#include <atomic>
#include <span>

#include "applications/services/front_display/scan.h"
#include "applications/services/front_display/staged_frame.h"

/// For one thread.
class FrontDisplayDriver : daxo::Pinned {
public:
    /// `on_frame_sent` runs in an interrupt.
    explicit FrontDisplayDriver(daxo::Callback<void()> on_frame_sent)
        : on_frame_sent_(on_frame_sent) {}

    /// Takes the hardware and brings a freshly powered matrix up, black. Blocks for some 80 ms.
    void start(uint8_t brightness);

    /// Abandons a transfer and gives the hardware back.
    void stop();

    bool is_started() const { return started_; }

    /// Started, and with no transfer under way.
    bool is_idle() const { return started_ && !sending_; }

    /// Copies a whole frame in for the next transfer, which it replaces; at any time.
    void take_frame(const uint8_t* pixels) { staged_.take(pixels); }

    /// Makes the next transfer's frame black.
    void clear_frame() { staged_.clear(); }

    /// Encodes the frame taken and starts its transfer, which takes some 3 ms. Only while idle.
    void send_frame();

    /// Takes effect with the next frame.
    void set_brightness(uint8_t percent) {
        encoder_.set_brightness(percent);
        staged_.forget_wire();
    }

    void enable_rows(bool enable) { scan_.output_enable(enable); }

private:
    void set_up_port();
    void configure_chips();
    void load_dma(std::span<const front_display::WireWord> words);
    void send_and_wait(std::span<const front_display::WireWord> words);
    void send_at_sync();

    void on_sync();
    void on_transfer_complete();

    daxo::Callback<void()> on_frame_sent_;
    FrontDisplayScan scan_{daxo::bind<&FrontDisplayDriver::on_sync>(this)};
    front_display::Encoder encoder_;
    front_display::StagedFrame staged_;
    front_display::WireFrame wire_frame_{};
    front_display::WireRegisterWrite wire_register_{};
    uint32_t dma_channel_ = 0;
    std::atomic<uint8_t> vsync_count_ = 0;
    std::atomic<bool> started_ = false;
    std::atomic<bool> sending_ = false;
};
