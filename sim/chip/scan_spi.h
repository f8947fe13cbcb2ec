#pragma once

#include "sim/chip/gpdma.h"
#include "sim/chip/tim.h"
#include "targets/k21/chip/spi.h"

namespace sim {

/// SPI2, which DMA hands one byte at the start of each step of TIM5. That is 55,000 bytes a second,
/// so it catches up only when someone looks or the channel is to interrupt.
class ScanSpi : public RegisterFile<SpiRegisters> {
public:
    struct Sent {
        uint64_t step;
        uint8_t byte;
    };
    static constexpr size_t kRemembered = 32;

    ScanSpi(Machine& machine, Gpio& gpio, Gpdma& gpdma, StepTimer& steps);

    /// The latest bytes, the newest last; none while nothing is being sent.
    const std::deque<Sent>& recent();

    void reset() override;

private:
    bool sending() const;
    void catch_up();
    void schedule();

    const Clock& clock_;
    const StepTimer& steps_;
    const Pin& sck_;
    const Pin& mosi_;
    DmaLine& dma_;
    Timer timer_;

    uint64_t last_step_ = 0;
    std::deque<Sent> recent_;
};

}  // namespace sim
