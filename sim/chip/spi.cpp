#include "sim/chip/spi.h"

#include "sim/fail.h"

#define REG(name) offsetof(SpiRegisters, name)

namespace sim {
namespace {

constexpr unsigned kPinFunction = 5;
constexpr int kFifoBytes = 16;

}  // namespace

Spi::Spi(Machine& machine, const Rcc& rcc, Gpio& gpio)
    : RegisterFile(machine.bus, "SPI1", SPI1, RCC_GATE_SPI1),
      clock_(machine.clock),
      rcc_(rcc),
      sck_(gpio.pin(GPIOA, 5)),
      mosi_(gpio.pin(GPIOA, 7)) {}

uint32_t Spi::read(uint32_t offset, unsigned width) {
    if (offset != REG(SR)) return RegisterFile::read(offset, width);
    return (has_room() ? SPI_SR_TXP : 0) | (shifting() ? 0 : SPI_SR_TXC);
}

void Spi::write(uint32_t offset, uint32_t value, unsigned width) {
    if (offset == REG(TXDR)) {
        if (!started_ || width != 1) fail(name(), "only single bytes after the start are modelled");
        if (!has_room()) fail(name(), "a byte for a full FIFO");
        idle_at_ = std::max(idle_at_, clock_.now()) + byte_time_;
        return sent(value);
    }

    const bool enabled = peek(REG(CR1)) & SPI_CR1_SPE;
    if (enabled && (offset == REG(CFG1) || offset == REG(CFG2))) {
        fail(name(), "configured while enabled");
    }
    RegisterFile::write(offset, value, width);
    if (offset != REG(CR1)) return;
    if (!(value & SPI_CR1_SPE)) {
        if (shifting()) fail(name(), "disabled before the last byte had left");
        started_ = false;
    } else if (enabled && (value & SPI_CR1_CSTART)) {
        start();
    }
}

void Spi::reset() {
    RegisterFile::reset();
    started_ = false;
    idle_at_ = {};
}

void Spi::start() {
    const uint32_t cfg1 = peek(REG(CFG1));
    const uint32_t cfg2 = peek(REG(CFG2));
    const bool selects_itself = (cfg2 & SPI_CFG2_SSM) && !(peek(REG(CR1)) & SPI_CR1_SSI);
    if (!(cfg2 & SPI_CFG2_MASTER) || selects_itself) fail(name(), "started, but not as the master");

    const bool samples_on_rise = !(cfg2 & SPI_CFG2_CPOL) == !(cfg2 & SPI_CFG2_CPHA);
    if (SPI_CFG1_DSIZE.of(cfg1) != 7 || (cfg2 & SPI_CFG2_LSBFRST) || !samples_on_rise) {
        fail(name(), "a frame format that the board's part cannot read");
    }
    if (!sck_.has_function(kPinFunction) || !mosi_.has_function(kPinFunction)) {
        fail(name(), "started without its pins");
    }
    const uint32_t clock_hz = rcc_.kernel_frequency(rcc_.ccipr1(RCC_CCIPR1_SPI1SEL));
    if (clock_hz == 0) fail(name(), "started without the kernel clock");

    byte_time_ = duration_of(8 * (2 << SPI_CFG1_MBR.of(cfg1)), clock_hz);
    started_ = true;
}

bool Spi::has_room() const {
    return idle_at_ - clock_.now() <= kFifoBytes * byte_time_;
}

}  // namespace sim
