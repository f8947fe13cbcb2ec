#pragma once

#include "sim/chip/i2c.h"

namespace sim {

/// A part whose registers are reached by writing a register's number, after which each byte read or
/// written moves on to the next.
class I2cPart : I2cTarget {
public:
    enum class Fault {
        None,
        Absent,
        RefusesReads,
        RefusesWrites,  ///< Takes a register's number, but no value.
    };

    Fault fault = Fault::None;

protected:
    I2cPart(I2c& bus, uint8_t address) { bus.attach(address, *this); }
    ~I2cPart() = default;

    virtual uint8_t read_register(uint8_t number) = 0;
    virtual void write_register(uint8_t number, uint8_t value) = 0;

private:
    bool start(bool reading) override {
        expects_number_ = !reading;
        return fault != Fault::Absent && !(reading && fault == Fault::RefusesReads);
    }

    bool write(uint8_t byte) override {
        if (expects_number_) {
            expects_number_ = false;
            number_ = byte;
            return true;
        }
        if (fault == Fault::RefusesWrites) return false;
        write_register(number_++, byte);
        return true;
    }

    uint8_t read() override { return read_register(number_++); }

    bool expects_number_ = false;
    uint8_t number_ = 0;
};

}  // namespace sim
