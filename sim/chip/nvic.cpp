/*
 * Tracks which exceptions are pending and active, and has the most urgent candidate ready so that
 * wakes() and preempts() only compare numbers. Every change to pending bits, enables or priorities
 * ends in choose_next(). enter() moves the candidate onto the stack of active exceptions, and
 * leave() pops it. Lower numbers are more urgent.
 */
#include "sim/chip/nvic.h"

#include <bit>

namespace sim {
namespace {

constexpr uint32_t kBankSize = sizeof(NvicRegisters::ISER);

}  // namespace

Nvic::Nvic(Bus& bus) : Peripheral(bus, "NVIC", NVIC.address, sizeof(NvicRegisters)) {}

void Nvic::set_line(unsigned irq, bool level) {
    uint32_t& word = high_[irq / 32];
    // Only a change gets past here. A falling line does not take back an interrupt that is already
    // pending.
    if (level == bool(word & bit(irq % 32))) return;
    word ^= bit(irq % 32);
    if (level) set_pending(kFirstInterruptException + irq);
}

void Nvic::set_pending(unsigned exception) {
    if (exception < kFirstInterruptException) {
        pending_exceptions_ |= bit(exception);
    } else {
        const unsigned irq = exception - kFirstInterruptException;
        pending_[irq / 32] |= bit(irq % 32);
    }
    choose_next();
}

void Nvic::set_priority(unsigned exception, uint8_t priority) {
    // Bits outside the level field are dropped, so they neither read back nor affect the order.
    priorities_.at(exception) = priority & NVIC_PRIORITY_LEVEL.mask();
    choose_next();
}

int Nvic::urgency(unsigned exception) const {
    // Fixed and below 0, so these two beat any priority that can be set, and preempts() lets them
    // through PRIMASK.
    if (exception == CortexExceptionNmi) return -2;
    if (exception == CortexExceptionHardFault) return -1;
    return priorities_[exception];
}

void Nvic::choose_next() {
    // 256 lies above any 8-bit priority. If no candidate is found it remains, and `next_` keeps an
    // old value that must not be used.
    next_priority_ = kThreadPriority;
    const auto consider = [this](uint32_t candidates, unsigned first) {
        for (; candidates; candidates &= candidates - 1) {
            const unsigned exception = first + std::countr_zero(candidates);
            // On a tie the first one found stays, which is the lowest number: of exceptions 20 and
            // 25 at equal priority, 20 is taken.
            if (urgency(exception) >= next_priority_) continue;
            next_ = exception;
            next_priority_ = urgency(exception);
        }
    };
    consider(pending_exceptions_, 0);
    for (unsigned word = 0; word < kNvicWordCount; ++word) {
        // A disabled interrupt stays pending and becomes a candidate once it is enabled.
        consider(pending_[word] & enabled_[word], kFirstInterruptException + word * 32);
    }
}

void Nvic::note_active() {
    machine_registers.ipsr = active_.empty() ? 0 : active_.back();
    running_priority_ = active_.empty() ? kThreadPriority : urgency(active_.back());
}

unsigned Nvic::enter() {
    // Valid only while something is pending, so ask wakes() or preempts() first.
    const unsigned exception = next_;
    if (exception < kFirstInterruptException) {
        pending_exceptions_ &= ~bit(exception);
    } else {
        const unsigned irq = exception - kFirstInterruptException;
        pending_[irq / 32] &= ~bit(irq % 32);
    }
    // Must follow the clearing of the pending bit, or the same exception would be chosen again.
    choose_next();
    enter(exception);
    return exception;
}

void Nvic::enter(unsigned exception) {
    active_.push_back(exception);
    note_active();
}

void Nvic::leave() {
    // The first task of all is entered without an exception.
    if (active_.empty()) return;
    const unsigned exception = active_.back();
    active_.pop_back();
    note_active();

    if (exception < kFirstInterruptException) return;
    const unsigned irq = exception - kFirstInterruptException;
    // A handler that has not made its peripheral lower the line is entered again.
    if (high_[irq / 32] & bit(irq % 32)) set_pending(exception);
}

uint32_t Nvic::read(uint32_t offset, unsigned width) {
    if (offset >= offsetof(NvicRegisters, IPR) && width == 1) {
        return priorities_.at(kFirstInterruptException + offset - offsetof(NvicRegisters, IPR));
    }
    // The word's index within its bank. Taking it off the offset leaves the bank's start, which
    // the switch compares.
    const unsigned word = offset % kBankSize / 4;
    if (word >= kNvicWordCount) unknown_register(offset);
    switch (offset - word * 4) {
    case offsetof(NvicRegisters, ISER):
    case offsetof(NvicRegisters, ICER): return enabled_[word];
    case offsetof(NvicRegisters, ISPR):
    case offsetof(NvicRegisters, ICPR): return pending_[word];
    default: unknown_register(offset);
    }
}

void Nvic::write(uint32_t offset, uint32_t value, unsigned width) {
    if (offset >= offsetof(NvicRegisters, IPR) && width == 1) {
        set_priority(kFirstInterruptException + offset - offsetof(NvicRegisters, IPR), value);
        return;
    }
    const unsigned word = offset % kBankSize / 4;
    if (word >= kNvicWordCount) unknown_register(offset);
    switch (offset - word * 4) {
    case offsetof(NvicRegisters, ISER): enabled_[word] |= value; break;
    case offsetof(NvicRegisters, ICER): enabled_[word] &= ~value; break;
    case offsetof(NvicRegisters, ISPR): pending_[word] |= value; break;
    case offsetof(NvicRegisters, ICPR): pending_[word] &= ~value | high_[word]; break;
    default: unknown_register(offset);
    }
    choose_next();
}

void Nvic::reset() {
    // Levels are forgotten too, so a line still high counts as a new edge at its next
    // set_line(true).
    enabled_ = pending_ = high_ = {};
    pending_exceptions_ = 0;
    priorities_ = {};
    active_.clear();
    note_active();
    choose_next();
}

}  // namespace sim
