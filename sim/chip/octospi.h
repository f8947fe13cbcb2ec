#pragma once

#include "sim/chip/gpdma.h"
#include "sim/chip/gpio.h"
#include "sim/chip/rcc.h"
#include "targets/k21/chip/octospi.h"

namespace sim {

/// OCTOSPI1 as a plain shifter: one endless data phase on two lines.
class Octospi : public RegisterFile<OctospiRegisters> {
public:
    Octospi(Machine& machine, const Rcc& rcc, Gpio& gpio, Gpdma& gpdma);

    /// A burst has left and the lines are low again. A byte is four clocks, the first in its top
    /// two bits, with D1 above D0.
    Signal<std::span<const uint8_t>> sent;

    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    void check_setup() const;
    void schedule();
    void on_block_sent();

    RegisterFile<OctospimRegisters> manager_;
    const Rcc& rcc_;
    std::array<const Pin*, 3> pins_;
    DmaLine& dma_;
    Timer timer_;
};

}  // namespace sim
