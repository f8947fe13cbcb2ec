/// The register bus, and what a model implements to sit on it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "targets/k21/chip/rcc.h"

namespace sim {

class Bus;

/// A block of registers. Offsets are those of its structure in targets/k21/chip/, so a model
/// switches over `offsetof(UsartRegisters, CR1)`. Models live as long as the device.
class Peripheral {
public:
    /// Without a `gate` the block is always clocked.
    Peripheral(Bus& bus, const char* name, uint32_t base, uint32_t size,
               std::optional<RccGate> gate = {});
    Peripheral(const Peripheral&) = delete;
    virtual ~Peripheral() = default;

    /// `width` is the access's size in bytes.
    virtual uint32_t read(uint32_t offset, unsigned width) = 0;
    virtual void write(uint32_t offset, uint32_t value, unsigned width) = 0;

    /// Goes back to the state after reset, timers stopped. Called before each start of the chip,
    /// the first too, and when the block's reset bit is set.
    virtual void reset() = 0;

    const char* name() const { return name_; }
    bool clocked() const { return clocked_ && !in_reset_; }

protected:
    /// Fails: the model has no register at `offset`.
    [[noreturn]] void unknown_register(uint32_t offset) const;

private:
    friend class Bus;

    const char* name_;
    uint32_t base_;
    uint32_t size_;
    std::optional<RccGate> gate_;
    bool clocked_;
    bool in_reset_ = false;
};

/// An access to an address that nothing answers, or to a block without its clock, fails.
class Bus {
public:
    uint32_t read(uint32_t address, unsigned width);
    void write(uint32_t address, uint32_t value, unsigned width);

    /// Applies the clock controller's enable and reset words of one group of gates.
    void set_gates(unsigned group, uint32_t enabled, uint32_t in_reset);

    /// Resets every block, in the order in which they were made.
    void reset();

private:
    friend class Peripheral;

    Peripheral& decode(uint32_t address);

    std::vector<Peripheral*> peripherals_;
    std::array<Peripheral*, 509> recent_{};  ///< By a hash of the address.
};

}  // namespace sim
