/// The two timers of the row scan. Neither costs a clock event unless it is to interrupt.
#pragma once

#include "sim/chip/gpio.h"
#include "sim/chip/rcc.h"
#include "targets/k21/chip/tim.h"

namespace sim {

/// TIM5, counting up from 0 without end. Each of its periods is a step.
class StepTimer : public RegisterFile<TimRegisters> {
public:
    StepTimer(Machine& machine, const Rcc& rcc, Gpio& gpio);

    bool running() const { return peek(offsetof(TimRegisters, CR1)) & TIM_CR1_CEN; }

    // While it runs. The first step is 0.
    Time step_length() const { return step_length_; }
    uint64_t step_at(Time time) const { return (time - started_) / step_length_; }
    Time start_of(uint64_t step) const { return started_ + step * step_length_; }

    /// Whether each step has a pulse on channel 2's pin.
    bool pulses_pin() const;

    /// Whether each step begins with a trigger for other timers.
    bool triggers() const;

    Signal<> started;

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    void start();
    void clear_compare_flag();
    void update_interrupt();

    const Clock& clock_;
    Nvic& nvic_;
    const Rcc& rcc_;
    const Pin& pin_;
    Timer timer_;

    uint32_t divider_ = 1;
    Time started_{};
    Time step_length_{};
    Time compare_flag_at_ = kNever;
};

/// TIM8, answering each trigger of TIM5 with a burst of pulses on channel 4's complementary pin.
class BurstTimer : public RegisterFile<TimRegisters> {
public:
    BurstTimer(Machine& machine, const Rcc& rcc, Gpio& gpio, const StepTimer& steps);

    /// 0 unless it is set up for that, and a burst fits a step.
    unsigned pulses_per_step() const;

private:
    const Rcc& rcc_;
    const Pin& pin_;
    const StepTimer& steps_;
};

}  // namespace sim
