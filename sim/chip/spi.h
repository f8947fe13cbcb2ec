#pragma once

#include "sim/chip/gpio.h"
#include "sim/chip/rcc.h"
#include "targets/k21/chip/spi.h"

namespace sim {

/// SPI1, as a master that sends bytes. A byte is handed on as it enters the FIFO, and only the
/// flags keep its time, so that a frame costs no timer events.
class Spi : public RegisterFile<SpiRegisters> {
public:
    Spi(Machine& machine, const Rcc& rcc, Gpio& gpio);

    /// As read by a part that samples on the rising edge, most significant bit first.
    Signal<uint8_t> sent;

    /// Whether bits that were handed on are still leaving.
    bool shifting() const { return clock_.now() < idle_at_; }

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    void start();
    bool has_room() const;

    const Clock& clock_;
    const Rcc& rcc_;
    const Pin& sck_;
    const Pin& mosi_;
    bool started_ = false;
    Time byte_time_{};
    Time idle_at_{};
};

}  // namespace sim
