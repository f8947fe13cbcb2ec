/*
 * Turns requests for a reset or a change of power into flags, which `settle` acts on before
 * `run_until` lets the core run on. `reset_due_` starts out true, so the first run goes through
 * the same reset sequence.
 */
#include "sim/machine.h"

#include <utility>

#include "sim/chip/memory.h"

namespace sim {

Machine::Machine(const Options& options) : options(options), state(options.state) {
    core.scb.reset_requested.listen([this] { reset(); });
}

void Machine::run_until(Time limit) {
    do {
        settle();
        core.run_until(limit);
    } while (reset_due_);
}

void Machine::reset() {
    reset_due_ = true;
    core.stop();
}

void Machine::power_off() {
    if (!std::exchange(powered_, false)) return;
    power_loss_due_ = true;
    reset();
}

void Machine::power_on() {
    if (!std::exchange(powered_, true)) reset();
}

void Machine::cut_power() {
    power_off();
    power_on();
}

void Machine::settle() {
    while (std::exchange(reset_due_, false)) {
        core.core_clock.set_frequency(CoreClock::kResetFrequency);
        memory::reset();
        bus.reset();
        chip_reset();
        if (std::exchange(power_loss_due_, false)) power_lost();
        // Without power the core is not started; if a listener asked for another reset, that one
        // comes first.
        if (!powered_ || reset_due_) continue;
        ++starts_;
        core.start(options.entry);
    }
}

}  // namespace sim
