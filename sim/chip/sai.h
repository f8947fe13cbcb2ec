#pragma once

#include "sim/chip/gpdma.h"
#include "sim/chip/gpio.h"
#include "sim/chip/rcc.h"
#include "targets/k21/chip/sai.h"

namespace sim {

/// Block A of the audio interface, as an I2S transmitter of 16-bit mono that the DMA feeds.
class Sai : public RegisterFile<SaiRegisters> {
public:
    Sai(Machine& machine, const Rcc& rcc, Gpio& gpio, Gpdma& gpdma);

    /// The frames that have left through the pins since the last time, and their rate in Hz.
    Signal<std::span<const int16_t>, uint32_t> sent;

    /// Frames are handed on in runs. This hands on all that have left by now.
    void catch_up();

    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    void start();
    void schedule();
    bool connected() const;

    const Clock& clock_;
    const Rcc& rcc_;
    Gpio& gpio_;
    DmaLine& dma_;
    Timer timer_;

    bool running_ = false;
    uint32_t clock_hz_ = 0;
    uint32_t clocks_per_frame_ = 0;
    Time started_at_{};
    uint64_t frames_ = 0;
};

}  // namespace sim
