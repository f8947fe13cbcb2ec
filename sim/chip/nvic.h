/// The interrupt controller: what is pending, enabled and active, and what may be taken now.
#pragma once

#include <array>
#include <vector>

#include "ports/host/machine.h"
#include "sim/chip/bus.h"
#include "targets/k21/chip/cortex.h"

namespace sim {

class Nvic : public Peripheral {
public:
    explicit Nvic(Bus& bus);

    /// The level of the chip's interrupt line `irq`. A rising edge makes the interrupt pending, and
    /// so does a line that is still high when its handler returns.
    void set_line(unsigned irq, bool level);

    void set_pending(unsigned exception);

    uint8_t priority(unsigned exception) const { return priorities_[exception]; }
    void set_priority(unsigned exception, uint8_t priority);

    /// Whether a pending exception is more urgent than the running code and BASEPRI: what ends WFI.
    bool wakes() const {
        const uint32_t basepri = machine_registers.basepri;
        return next_priority_ < running_priority_ && (!basepri || next_priority_ < int(basepri));
    }

    /// The same, with PRIMASK considered.
    bool preempts() const { return wakes() && (!machine_registers.primask || next_priority_ < 0); }

    /// Makes the most urgent pending exception the active one, and returns it.
    unsigned enter();
    void enter(unsigned exception);
    void leave();

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    static constexpr int kThreadPriority = 256;

    /// One bit for each of the chip's interrupts.
    using Lines = std::array<uint32_t, kNvicWordCount>;

    int urgency(unsigned exception) const;
    void choose_next();
    void note_active();

    Lines enabled_{};
    Lines pending_{};
    Lines high_{};
    uint32_t pending_exceptions_ = 0;  ///< The core's own, below 16.
    std::array<uint8_t, kFirstInterruptException + kNvicWordCount * 32> priorities_{};
    std::vector<unsigned> active_;

    unsigned next_ = 0;
    int next_priority_ = kThreadPriority;
    int running_priority_ = kThreadPriority;
};

}  // namespace sim
