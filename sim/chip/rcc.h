#pragma once

#include "sim/chip/flash.h"
#include "sim/chip/rtc.h"

namespace sim {

/// The clock controller: oscillators, which are ready at once, PLL1, the core's frequency, and the
/// gates of all other blocks.
class Rcc : public RegisterFile<RccRegisters> {
public:
    Rcc(Machine& machine, const Pwr& pwr, const Flash& flash, Rtc& rtc);

    uint32_t system_frequency() const;

    /// In Hz, for an `RccKernelClock`; 0 while that clock is off. Every APB runs undivided.
    uint32_t kernel_frequency(uint32_t selection) const;

    /// In Hz; 0 while the output is off.
    uint32_t pll1_p_frequency() const;

    bool hsi48_running() const;

    /// A kernel clock's selection, such as `ccipr1(RCC_CCIPR1_SPI1SEL)`.
    uint32_t ccipr1(Field field) const { return field.of(peek(offsetof(RccRegisters, CCIPR1))); }
    uint32_t ccipr2(Field field) const { return field.of(peek(offsetof(RccRegisters, CCIPR2))); }

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    uint32_t pll1_frequency(uint32_t output_enable, Field divider) const;
    void switch_oscillators(uint32_t value);
    void apply_frequency();
    void apply_gates(unsigned group);

    Machine& machine_;
    const Pwr& pwr_;
    const Flash& flash_;
    Rtc& rtc_;
};

}  // namespace sim
