#pragma once

#include <array>

#include "sim/chip/bus.h"

namespace sim {

/// A block whose registers just keep what is written to them, and are 0 after reset. A model
/// overrides the calls for those that do more.
template <typename Registers>
class RegisterFile : public Peripheral {
public:
    RegisterFile(Bus& bus, const char* name, Block<Registers> block,
                 std::optional<RccGate> gate = {})
        : Peripheral(bus, name, block.address, sizeof(Registers), gate) {}

    uint32_t read(uint32_t offset, unsigned) override { return word(offset); }
    void write(uint32_t offset, uint32_t value, unsigned) override { word(offset) = value; }
    void reset() override { words_ = {}; }

    /// What a register holds, without the effects of an access.
    uint32_t peek(uint32_t offset) const { return words_[offset / sizeof(Register)]; }

protected:
    uint32_t& word(uint32_t offset) { return words_[offset / sizeof(Register)]; }

private:
    std::array<uint32_t, sizeof(Registers) / sizeof(Register)> words_{};
};

}  // namespace sim
