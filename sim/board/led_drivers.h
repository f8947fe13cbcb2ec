#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "sim/chip/wire.h"

namespace sim {

/// Three LED driver chips in a chain. Each has 16 outputs for each colour and a memory of their
/// pulse widths on every scan line.
class LedDrivers {
public:
    static constexpr unsigned kChips = 3;
    static constexpr unsigned kOutputs = 16;
    static constexpr unsigned kLines = 24;

    /// A 16-bit word for each of red, green and blue.
    using Colours = std::array<uint16_t, 3>;

    LedDrivers() { power_up(); }

    /// Forgets everything, and fills the memories with noise.
    void power_up();

    /// Clocks a burst in: see `Octospi::sent`. D0 is data and D1 latch enable.
    void clock_in(std::span<const uint8_t> bytes);

    /// Whether the chips are set up for this panel and their outputs are on.
    bool enabled() const;

    /// Chip 0 is the one nearest to the processor.
    const Colours& widths(unsigned chip, unsigned line, unsigned output) const {
        return memory_[line * kOutputs + output][chip];
    }

    /// `number` is 1 to 4.
    const Colours& configuration(unsigned chip, unsigned number) const {
        return configuration_.at(number - 1)[chip];
    }

    /// The chips begin again with their first scan line.
    Signal<> vsync;

    /// The memories' last word has been written.
    Signal<> frame_written;

private:
    using Chain = std::array<Colours, kChips>;

    void shift(unsigned bits, unsigned count);
    void end_command();
    Chain chain() const;

    std::array<uint64_t, kChips> shift_registers_;
    unsigned latch_clocks_;
    bool unlocked_;
    bool outputs_on_;
    size_t address_;
    std::array<Chain, 4> configuration_;
    std::array<Chain, kLines * kOutputs> memory_;
};

}  // namespace sim
