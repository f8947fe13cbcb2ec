#include "sim/chip/tim.h"

#include "sim/fail.h"
#include "targets/k21/chip/irq.h"

#define REG(name) offsetof(TimRegisters, name)

namespace sim {
namespace {

constexpr unsigned kTim5PinFunction = 2;
constexpr unsigned kTim8PinFunction = 3;

/// Whether a PWM output with this compare value changes at all.
bool within_period(uint32_t compare, uint32_t reload) {
    return compare > 0 && compare <= reload;
}

}  // namespace

StepTimer::StepTimer(Machine& machine, const Rcc& rcc, Gpio& gpio)
    : RegisterFile(machine.bus, "TIM5", TIM5, RCC_GATE_TIM5),
      clock_(machine.clock),
      nvic_(machine.core.nvic),
      rcc_(rcc),
      pin_(gpio.pin(GPIOA, 1)),
      timer_(machine.clock, [this] { update_interrupt(); }) {}

bool StepTimer::pulses_pin() const {
    return running() && pin_.has_function(kTim5PinFunction) && (peek(REG(CCER)) & TIM_CCER_CC2E) &&
           TIM_CCMR1_OC2M.of(peek(REG(CCMR1))) == TIM_OUTPUT_PWM1 &&
           within_period(peek(REG(CCR2)), peek(REG(ARR)));
}

bool StepTimer::triggers() const {
    return running() && TIM_CR2_MMS.of(peek(REG(CR2))) == TIM_MMS_UPDATE;
}

uint32_t StepTimer::read(uint32_t offset, unsigned width) {
    if (offset == REG(CNT)) fail(name(), "reading the count is not modelled");
    if (offset == REG(SR)) return clock_.now() >= compare_flag_at_ ? TIM_SR_CC1IF : 0;
    return RegisterFile::read(offset, width);
}

void StepTimer::write(uint32_t offset, uint32_t value, unsigned width) {
    const bool was_running = running();
    if (was_running && offset != REG(SR) && offset != REG(DIER)) {
        fail(name(), "changing offset 0x%x while it runs is not modelled", offset);
    }
    RegisterFile::write(offset, value, width);
    if (offset == REG(EGR) && (value & TIM_EGR_UG)) divider_ = peek(REG(PSC)) + 1;
    if (offset == REG(SR) && !(value & TIM_SR_CC1IF) && running()) clear_compare_flag();
    if (running() && !was_running) start();
    update_interrupt();
}

void StepTimer::reset() {
    RegisterFile::reset();
    divider_ = 1;
    compare_flag_at_ = kNever;
    update_interrupt();
}

void StepTimer::start() {
    started_ = clock_.now();
    step_length_ = duration_of((peek(REG(ARR)) + uint64_t{1}) * divider_, rcc_.system_frequency());
    clear_compare_flag();
    started();
}

void StepTimer::clear_compare_flag() {
    const Time offset = duration_of(uint64_t{peek(REG(CCR1))} * divider_, rcc_.system_frequency());
    compare_flag_at_ = start_of(step_at(clock_.now())) + offset;
    if (compare_flag_at_ <= clock_.now()) compare_flag_at_ += step_length_;
}

void StepTimer::update_interrupt() {
    const bool enabled = running() && (peek(REG(DIER)) & TIM_DIER_CC1IE);
    const bool flag = clock_.now() >= compare_flag_at_;
    nvic_.set_line(IRQ_TIM5, enabled && flag);
    timer_.stop();
    if (enabled && !flag) timer_.start_at(compare_flag_at_);
}

BurstTimer::BurstTimer(Machine& machine, const Rcc& rcc, Gpio& gpio, const StepTimer& steps)
    : RegisterFile(machine.bus, "TIM8", TIM8, RCC_GATE_TIM8),
      rcc_(rcc),
      pin_(gpio.pin(GPIOB, 2)),
      steps_(steps) {}

unsigned BurstTimer::pulses_per_step() const {
    const bool triggered = steps_.triggers() && (peek(REG(CR1)) & TIM_CR1_OPM) &&
                           peek(REG(SMCR)) == (TIM_SMCR_TS_ITR4 | TIM_SMCR_SMS(TIM_SMS_TRIGGER));
    const bool drives_pin =
        pin_.has_function(kTim8PinFunction) && (peek(REG(BDTR)) & TIM_BDTR_MOE) &&
        (peek(REG(CCER)) & TIM_CCER_CC4NE) && within_period(peek(REG(CCR4)), peek(REG(ARR))) &&
        TIM_CCMR2_OC4M.of(peek(REG(CCMR2))) == TIM_OUTPUT_PWM1;
    if (!triggered || !drives_pin) return 0;

    const uint64_t pulses = peek(REG(RCR)) + 1;
    const uint64_t cycles = pulses * (peek(REG(PSC)) + 1) * (peek(REG(ARR)) + 1);
    return duration_of(cycles, rcc_.system_frequency()) < steps_.step_length() ? pulses : 0;
}

}  // namespace sim
