/*
 * Serves random words while the generator is enabled, and fails when it is read while off or
 * started without a running HSI48. Data is ready whenever it is enabled, so a poll of the status
 * never waits.
 */
#include "sim/chip/rng.h"

#include "sim/fail.h"

namespace sim {
namespace {

constexpr uint32_t kControl = offsetof(RngRegisters, CR);
constexpr uint32_t kStatus = offsetof(RngRegisters, SR);
constexpr unsigned kPipelineWords = 12;

}  // namespace

Rng::Rng(Machine& machine, const Rcc& rcc)
    : RegisterFile(machine.bus, "RNG", RNG, RCC_GATE_RNG),
      rcc_(rcc),
      reproducible_(machine.options.paused) {}

void Rng::spoil_seed() {
    word(kStatus) |= RNG_SR_SECS | RNG_SR_SEIS;
    // Zero words are counted apart from the status flags, so clearing the flags does not shorten
    // the run.
    spoiled_words_ = kPipelineWords;
}

bool Rng::enabled() const {
    return peek(kControl) & RNG_CR_RNGEN;
}

uint32_t Rng::read(uint32_t offset, unsigned) {
    if (offset == kControl) return word(offset);
    if (offset == kStatus) return word(offset) | (enabled() ? RNG_SR_DRDY : 0);

    if (!enabled()) fail(name(), "read while it is off");
    if (spoiled_words_ == 0) return reproducible_ ? sequence_() : entropy_();
    --spoiled_words_;
    return 0;
}

void Rng::write(uint32_t offset, uint32_t value, unsigned) {
    switch (offset) {
    case kControl:
        word(offset) = value;
        if (enabled() &&
            !(rcc_.ccipr2(RCC_CCIPR2_RNGSEL) == RCC_RNGSEL_HSI48 && rcc_.hsi48_running())) {
            fail(name(), "started without HSI48");
        }
        break;
    case kStatus:
        // Writing the status with SEIS clear drops SECS too; with SEIS set, the write changes
        // nothing.
        if (!(value & RNG_SR_SEIS)) word(offset) = 0;
        break;
    default: unknown_register(offset);
    }
}

void Rng::reset() {
    RegisterFile::reset();
    // The sequence is not seeded again, so after a reset it goes on where it was.
    spoiled_words_ = 0;
}

}  // namespace sim
