#pragma once

#include <functional>

#include "lib/daxo/daxo.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/chip/irq.h"
#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"

namespace test {

/// Borrows the interrupt of a timer that the firmware does not use. One at a time.
class Interrupt : daxo::Pinned {
public:
    explicit Interrupt(std::function<void()> handler,
                       DaxoHalInterruptPriority priority = DaxoHalInterruptPriorityNormal)
        : handler_(std::move(handler)) {
        daxo_hal_interrupt_set_isr_ex(kSlot, priority, daxo::thunk<&Interrupt::run>, this);
    }
    ~Interrupt() { daxo_hal_interrupt_set_isr(kSlot, nullptr, nullptr); }

    /// Makes it pending. Unless it is masked, the handler has run when this returns.
    void raise() {
        NVIC->ISPR[IRQ_LPTIM1 / 32].write(bit(IRQ_LPTIM1 % 32));
        cpu_synchronize();
    }

private:
    static constexpr DaxoHalInterruptId kSlot = DaxoHalInterruptIdLPTIM1;

    void run() { handler_(); }

    std::function<void()> handler_;
};

inline void in_interrupt(std::function<void()> body) {
    Interrupt(std::move(body)).raise();
}

}  // namespace test
