/*
 * Routes each register access to the model whose address range holds it, and fails if there is
 * none or if that model is unclocked or in reset. Models add themselves on construction; the gate
 * words then decide which of them may be used.
 */
#include "sim/chip/bus.h"

#include <algorithm>

#include "sim/fail.h"

namespace sim {

// The bus keeps this pointer for good, and the order of construction becomes the order of resets.
Peripheral::Peripheral(Bus& bus, const char* name, uint32_t base, uint32_t size,
                       std::optional<RccGate> gate)
    : name_(name), base_(base), size_(size), gate_(gate), clocked_(!gate) {
    bus.peripherals_.push_back(this);
}

void Peripheral::unknown_register(uint32_t offset) const {
    fail(name_, "no register at offset 0x%x", offset);
}

Peripheral& Bus::decode(uint32_t address) {
    // The subtraction is unsigned, so an address below the base wraps to a huge offset and fails
    // the comparison too.
    const auto answers = [&](Peripheral* block) { return address - block->base_ < block->size_; };
    // Addresses 509 apart share a slot, so a remembered block is checked again before use. The
    // reference lets a search refill the slot.
    Peripheral*& block = recent_[address % recent_.size()];
    if (!block || !answers(block)) {
        const auto found = std::ranges::find_if(peripherals_, answers);
        if (found == peripherals_.end()) fail("bus", "nothing at address 0x%08x", address);
        block = *found;
    }
    // Tested on each access, remembered block or not, so a gate change needs no clearing of
    // recent_.
    if (!block->clocked()) {
        fail(block->name_, "offset 0x%x used %s", address - block->base_,
             block->in_reset_ ? "while held in reset" : "without its clock");
    }
    return *block;
}

uint32_t Bus::read(uint32_t address, unsigned width) {
    Peripheral& block = decode(address);
    return block.read(address - block.base_, width);
}

void Bus::write(uint32_t address, uint32_t value, unsigned width) {
    Peripheral& block = decode(address);
    block.write(address - block.base_, value, width);
}

void Bus::set_gates(unsigned group, uint32_t enabled, uint32_t in_reset) {
    for (Peripheral* block : peripherals_) {
        if (!block->gate_ || block->gate_->group != group) continue;
        const bool was_in_reset = block->in_reset_;
        block->clocked_ = enabled & block->gate_->mask;
        block->in_reset_ = in_reset & block->gate_->mask;
        // Only entering reset calls the model; writing the same reset word again does not.
        if (block->in_reset_ && !was_in_reset) block->reset();
    }
}

void Bus::reset() {
    for (Peripheral* block : peripherals_) {
        block->clocked_ = !block->gate_;
        block->in_reset_ = false;
    }
    // A second pass, so that all gates are back at their initial state before the first model's
    // reset runs.
    for (Peripheral* block : peripherals_) block->reset();
}

}  // namespace sim
