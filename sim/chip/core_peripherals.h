/// The core's small register blocks: tick timer, cycle counter, system control, MPU and debug.
#pragma once

#include "sim/chip/clock.h"
#include "sim/chip/nvic.h"
#include "sim/chip/wire.h"

namespace sim {

/// Counts the core's cycles across changes of its frequency.
class CoreClock {
public:
    static constexpr uint32_t kResetFrequency = 4'000'000;

    explicit CoreClock(Clock& clock) : clock_(clock) {}

    uint32_t frequency() const { return frequency_; }
    uint64_t cycles() const { return cycles_ + count_in(clock_.now() - since_, frequency_); }

    /// For the clock controller's model.
    void set_frequency(uint32_t hertz);

    Signal<> frequency_changed;

private:
    Clock& clock_;
    uint32_t frequency_ = kResetFrequency;
    uint64_t cycles_ = 0;
    Time since_{};
};

class SysTick : public Peripheral {
public:
    SysTick(Bus& bus, Clock& clock, CoreClock& core_clock, Nvic& nvic);

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    void restart();

    CoreClock& core_clock_;
    Timer timer_;
    uint32_t control_ = 0;
    uint32_t reload_ = 0;
};

class Dwt : public Peripheral {
public:
    Dwt(Bus& bus, CoreClock& core_clock);

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    uint32_t count() const;

    CoreClock& core_clock_;
    uint32_t control_ = 0;
    uint32_t count_at_write_ = 0;
    uint64_t cycles_at_write_ = 0;
};

class Scb : public Peripheral {
public:
    Scb(Bus& bus, Nvic& nvic);

    /// Records a fault's cause and returns the exception that reports it: its own, or HardFault if
    /// that one is switched off or masked.
    CortexException note_fault(CortexException fault, uint32_t status, uint32_t address);

    Signal<> reset_requested;

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    uint32_t& word(uint32_t offset) { return words_[offset / 4]; }

    Nvic& nvic_;
    std::array<uint32_t, sizeof(ScbRegisters) / 4> words_{};
};

/// Keeps its regions but does not enforce them: the host's own page faults stand in for that.
class Mpu : public Peripheral {
public:
    struct Region {
        uint32_t base;
        uint32_t limit;
    };

    explicit Mpu(Bus& bus);

    const Region& region(unsigned number) const { return regions_.at(number); }

    uint32_t read(uint32_t offset, unsigned) override { return word(offset); }
    void write(uint32_t offset, uint32_t value, unsigned) override { word(offset) = value; }
    void reset() override;

private:
    uint32_t& word(uint32_t offset);

    std::array<Region, 8> regions_{};
    uint32_t control_ = 0;
    uint32_t selected_ = 0;
    uint32_t attributes_ = 0;
};

class CoreDebug : public Peripheral {
public:
    explicit CoreDebug(Bus& bus);

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override { monitor_control_ = 0; }

private:
    uint32_t monitor_control_ = 0;
};

}  // namespace sim
