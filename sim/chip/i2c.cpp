/*
 * Runs I2C transfers as a chain of timed steps. A start written to CR2 schedules the address; each
 * step then calls the attached target, and go_on() chooses what follows: another byte, a flag the
 * firmware must answer, or the stop. At most one step waits, in `next_step_`, for the timer to run
 * it. Accesses out of turn end in fail().
 */
#include "sim/chip/i2c.h"

#include <utility>

#include "sim/fail.h"

#define REG(name) offsetof(I2cRegisters, name)

namespace sim {
namespace {

constexpr unsigned kPinFunction = 4;
// Eight data bits and the acknowledge.
constexpr unsigned kBitsPerByte = 9;

}  // namespace

I2c::I2c(Machine& machine, const Rcc& rcc, Gpio& gpio)
    : RegisterFile(machine.bus, "I2C1", I2C1, RCC_GATE_I2C1),
      rcc_(rcc),
      scl_(gpio.pin(GPIOB, 8)),
      sda_(gpio.pin(GPIOB, 9)),
      timer_(machine.clock, [this] {
          // While the clock is held the step stays in `next_step_` for the listener below.
          // Otherwise it is cleared before the call, because the step may schedule its successor
          // there.
          if (!clock_held.level()) (this->*std::exchange(next_step_, nullptr))();
      }) {
    clock_held.changed.listen([this](bool held) {
        if (!held && next_step_) after(kBitsPerByte, next_step_);
    });
}

uint32_t I2c::read(uint32_t offset, unsigned width) {
    if (offset == REG(ISR)) return flags_;
    // Fetched first, since on_byte_received() below may already put the next byte into RXDR.
    const uint32_t value = RegisterFile::read(offset, width);
    if (offset == REG(RXDR)) {
        if (!(flags_ & I2C_ISR_RXNE)) fail(name(), "read of a byte that has not come");
        flags_ &= ~I2C_ISR_RXNE;
        if (std::exchange(waits_for_reader_, false)) on_byte_received();
    }
    return value;
}

void I2c::write(uint32_t offset, uint32_t value, unsigned width) {
    const bool enabled = peek(REG(CR1)) & I2C_CR1_PE;
    RegisterFile::write(offset, value, width);
    switch (offset) {
    case REG(CR1):
        if (!(value & I2C_CR1_PE)) disable();
        break;
    case REG(CR2):
        if (enabled) on_control(value);
        break;
    case REG(TIMINGR):
        if (enabled) fail(name(), "the timing changed while enabled");
        break;
    case REG(ICR): flags_ &= ~(value & (I2C_ISR_NACKF | I2C_ISR_STOPF)); break;
    case REG(TXDR):
        if (!(flags_ & I2C_ISR_TXIS)) fail(name(), "a byte that was not asked for");
        flags_ &= ~I2C_ISR_TXIS;
        // The target gets the byte from TXDR only when its time is over. TXIS stays clear until
        // then, so a second write cannot replace it unnoticed.
        after(kBitsPerByte, &I2c::on_byte_sent);
        break;
    }
}

void I2c::reset() {
    RegisterFile::reset();
    disable();
}

void I2c::disable() {
    timer_.stop();
    // Were this left set, the release of a held clock would start the abandoned step again.
    next_step_ = nullptr;
    target_ = nullptr;
    flags_ = 0;
    waits_for_reader_ = false;
}

void I2c::on_control(uint32_t control) {
    remaining_ = I2C_CR2_NBYTES.of(control);
    if (control & I2C_CR2_START) {
        // TC marks a transfer that ended without a stop, which is where a repeated start is
        // allowed.
        if ((flags_ & I2C_ISR_BUSY) && !(flags_ & I2C_ISR_TC))
            fail(name(), "a start in mid-transfer");
        if (!scl_.has_function(kPinFunction) || !sda_.has_function(kPinFunction)) {
            fail(name(), "a start without its pins");
        }
        flags_ = (flags_ & ~I2C_ISR_TC) | I2C_ISR_BUSY;
        // One bit for the start condition and nine for each address byte: 10 bits, or 19 with a
        // 10-bit address.
        after(1 + kBitsPerByte * (control & I2C_CR2_ADD10 ? 2 : 1), &I2c::on_address_sent);
    } else if (flags_ & I2C_ISR_TCR) {
        flags_ &= ~I2C_ISR_TCR;
        go_on(true);
    }
}

void I2c::after(unsigned bits, Step step) {
    const uint32_t timing = peek(REG(TIMINGR));
    // Both SCL fields hold one less than their count, hence the 2. PRESC 1, SCLL 19 and SCLH 15
    // give 2 * 36 = 72 clocks per bit.
    const uint32_t clocks_per_bit = (I2C_TIMINGR_PRESC.of(timing) + 1) *
                                    (I2C_TIMINGR_SCLL.of(timing) + I2C_TIMINGR_SCLH.of(timing) + 2);
    const uint32_t clock_hz = rcc_.kernel_frequency(rcc_.ccipr1(RCC_CCIPR1_I2C1SEL));
    if (clock_hz == 0) fail(name(), "a transfer without the kernel clock");
    next_step_ = step;
    timer_.start(duration_of(bits * clocks_per_bit, clock_hz));
}

void I2c::on_address_sent() {
    const uint32_t address = I2C_CR2_SADD.of(control());
    // A 7-bit address sits one bit up in SADD: 0xA0 there finds the target at 0x50.
    const auto found = targets_.find(control() & I2C_CR2_ADD10 ? address : address >> 1 & 0x7F);
    const bool answered =
        found != targets_.end() && found->second->start(control() & I2C_CR2_RD_WRN);
    // Left null after a refused address, so that on_stop_sent() calls no target.
    target_ = answered ? found->second : nullptr;
    go_on(answered);
}

void I2c::on_byte_sent() {
    --remaining_;
    go_on(target_->write(peek(REG(TXDR))));
}

void I2c::on_byte_received() {
    // The controller stretches the clock until the byte before has been taken.
    waits_for_reader_ = flags_ & I2C_ISR_RXNE;
    // Nothing is scheduled here: read() calls this method again once the firmware has taken the
    // byte.
    if (waits_for_reader_) return;
    word(REG(RXDR)) = target_->read();
    flags_ |= I2C_ISR_RXNE;
    --remaining_;
    go_on(true);
}

void I2c::on_stop_sent() {
    flags_ = (flags_ & ~I2C_ISR_BUSY) | I2C_ISR_STOPF;
    if (target_) std::exchange(target_, nullptr)->stop();
}

// RELOAD and AUTOEND count only once `remaining_` is 0, so callers must lower it first.
void I2c::go_on(bool acknowledged) {
    if (!acknowledged) {
        flags_ |= I2C_ISR_NACKF;
        after(1, &I2c::on_stop_sent);
    } else if (remaining_ > 0 && (control() & I2C_CR2_RD_WRN)) {
        after(kBitsPerByte, &I2c::on_byte_received);
    } else if (remaining_ > 0) {
        flags_ |= I2C_ISR_TXIS;
    } else if (control() & I2C_CR2_RELOAD) {
        flags_ |= I2C_ISR_TCR;
    } else if (control() & I2C_CR2_AUTOEND) {
        after(1, &I2c::on_stop_sent);
    } else {
        flags_ |= I2C_ISR_TC;
    }
}

}  // namespace sim
