/*
 * Passes on the bytes the firmware writes to DR, or that a DMA channel supplies, through `sent`.
 * Direct writes go out at once. For DMA, schedule() times the run of bytes available, and
 * on_block_sent() takes and delivers them when that time is over, then schedules the next run.
 */
#include "sim/chip/octospi.h"

#include "sim/fail.h"

#define REG(name) offsetof(OctospiRegisters, name)

namespace sim {
namespace {

constexpr unsigned kPinFunction = 10;
// Two lines carry two bits per clock, so eight bits take four.
constexpr unsigned kClocksPerByte = 4;

}  // namespace

Octospi::Octospi(Machine& machine, const Rcc& rcc, Gpio& gpio, Gpdma& gpdma)
    : RegisterFile(machine.bus, "OCTOSPI1", OCTOSPI1, RCC_GATE_OCTOSPI1),
      manager_(machine.bus, "OCTOSPIM", OCTOSPIM, RCC_GATE_OCTOSPIM),
      rcc_(rcc),
      pins_{&gpio.pin(GPIOB, 0), &gpio.pin(GPIOB, 1), &gpio.pin(GPIOB, 10)},
      dma_(gpdma.line(DMA_REQUEST_OCTOSPI1, OCTOSPI1.address + REG(DR))),
      timer_(machine.clock, [this] { on_block_sent(); }) {
    dma_.changed.listen([this] { schedule(); });
}

void Octospi::write(uint32_t offset, uint32_t value, unsigned width) {
    if (offset == REG(DR)) {
        check_setup();
        if (timer_.running()) fail(name(), "a write in the middle of a DMA block");
        // The bytes go out in the host's order, lowest first on x86: 0x1234 with width 2 gives
        // 0x34, 0x12. The span points at the parameter and ends with this call.
        return sent({reinterpret_cast<const uint8_t*>(&value), width});
    }
    RegisterFile::write(offset, value, width);
    schedule();
}

void Octospi::reset() {
    RegisterFile::reset();
    timer_.stop();
}

void Octospi::check_setup() const {
    const uint32_t control = peek(REG(CR));
    if (!(control & OCTOSPI_CR_EN) ||
        OCTOSPI_CR_FMODE.of(control) != OCTOSPI_FMODE_INDIRECT_WRITE) {
        fail(name(), "data for a port that is not enabled for writing");
    }
    // Equality also rules out an instruction or address phase. The inverted DCR1 finds any DEVSIZE
    // bit that is 0.
    if (peek(REG(CCR)) != OCTOSPI_CCR_DMODE(OCTOSPI_DMODE_TWO_LINES) ||
        peek(REG(DLR)) != OCTOSPI_DLR_UNDEFINED ||
        (~peek(REG(DCR1)) & OCTOSPI_DCR1_DEVSIZE.mask())) {
        fail(name(), "only an endless data phase on two lines is modelled");
    }
    const uint32_t routes = manager_.peek(offsetof(OctospimRegisters, P1CR));
    bool routed = (routes & OCTOSPIM_PCR_CLKEN) && (routes & OCTOSPIM_PCR_IOLEN);
    for (const Pin* pin : pins_) routed &= pin->has_function(kPinFunction);
    if (!routed) fail(name(), "used without its pins");
    if (rcc_.ccipr2(RCC_CCIPR2_OCTOSPISEL) != 0) fail(name(), "only SYSCLK is modelled");
}

void Octospi::schedule() {
    if (!dma_.available() || !(peek(REG(CR)) & OCTOSPI_CR_DMAEN)) return timer_.stop();
    // A register write during a run must not restart its time.
    if (timer_.running()) return;
    check_setup();
    // PRESCALER 0 divides by 1. With 1, 1000 bytes take 1000 * 4 * 2 = 8000 clocks, or 50 us at
    // 160 MHz.
    const uint64_t divider = OCTOSPI_DCR2_PRESCALER.of(peek(REG(DCR2))) + 1;
    timer_.start(duration_of(dma_.available() * kClocksPerByte * divider, rcc_.system_frequency()));
}

void Octospi::on_block_sent() {
    std::vector<uint8_t> bytes(dma_.available());
    dma_.take(bytes);
    sent(bytes);
    // take() may have followed a link, or stopped at the block's middle for an interrupt, so more
    // bytes may be waiting.
    schedule();
}

}  // namespace sim
