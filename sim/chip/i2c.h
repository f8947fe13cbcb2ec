/// The I2C controller as a master, and what a part implements to sit on its bus.
#pragma once

#include "sim/chip/gpio.h"
#include "sim/chip/rcc.h"
#include "targets/k21/chip/i2c.h"

namespace sim {

class I2cTarget {
public:
    /// These two return the acknowledge.
    virtual bool start(bool reading) = 0;
    virtual bool write(uint8_t byte) = 0;
    virtual uint8_t read() = 0;
    virtual void stop() {}

protected:
    ~I2cTarget() = default;
};

class I2c : public RegisterFile<I2cRegisters> {
public:
    I2c(Machine& machine, const Rcc& rcc, Gpio& gpio);

    /// `address` has 7 bits, or 10 from 0x80 up.
    void attach(uint16_t address, I2cTarget& target) { targets_[address] = &target; }

    /// While this is high some part holds the clock line low, and nothing moves.
    Wire clock_held;

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    using Step = void (I2c::*)();

    void on_control(uint32_t control);
    void after(unsigned bits, Step step);
    void on_address_sent();
    void on_byte_sent();
    void on_byte_received();
    void on_stop_sent();
    void go_on(bool acknowledged);
    void disable();
    uint32_t control() const { return peek(offsetof(I2cRegisters, CR2)); }

    const Rcc& rcc_;
    const Pin& scl_;
    const Pin& sda_;
    std::map<uint16_t, I2cTarget*> targets_;
    Timer timer_;
    Step next_step_ = nullptr;
    I2cTarget* target_ = nullptr;
    uint32_t flags_ = 0;
    unsigned remaining_ = 0;
    bool waits_for_reader_ = false;
};

}  // namespace sim
