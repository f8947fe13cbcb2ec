#pragma once

#include <random>

#include "sim/chip/rcc.h"
#include "targets/k21/chip/rng.h"

namespace sim {

/// The random generator. A simulator that was started paused draws the same words on every run;
/// any other draws the host's entropy.
class Rng : public RegisterFile<RngRegisters> {
public:
    Rng(Machine& machine, const Rcc& rcc);

    /// Reports a bad seed. The twelve words that follow are 0.
    void spoil_seed();

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    bool enabled() const;

    const Rcc& rcc_;
    const bool reproducible_;
    std::mt19937 sequence_;
    std::random_device entropy_;
    unsigned spoiled_words_ = 0;
};

}  // namespace sim
