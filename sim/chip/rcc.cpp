/*
 * Turns writes to the clock registers into a core frequency and into the gates of the other
 * blocks. Writes to CR, CFGR1 and CFGR2 all end in apply_frequency(), which works the clock out
 * afresh from the stored words, checks it against the voltage range and the flash wait states, and
 * only then hands it to the core. Firmware therefore has to raise the voltage and the wait states
 * before it speeds the clock up. BDCR is not kept here but passed on to the RTC.
 */
#include "sim/chip/rcc.h"

#include "sim/fail.h"

namespace sim {
namespace {

constexpr uint32_t kCr = offsetof(RccRegisters, CR);
constexpr uint32_t kCfgr1 = offsetof(RccRegisters, CFGR1);
constexpr uint32_t kCfgr2 = offsetof(RccRegisters, CFGR2);
constexpr uint32_t kPllConfig = offsetof(RccRegisters, PLL1CFGR);
constexpr uint32_t kPllDividers = offsetof(RccRegisters, PLL1DIVR);
constexpr uint32_t kResets = offsetof(RccRegisters, RSTR);
constexpr uint32_t kEnables = offsetof(RccRegisters, ENR);
constexpr uint32_t kSleepEnables = offsetof(RccRegisters, SMENR);
constexpr uint32_t kBdcr = offsetof(RccRegisters, BDCR);

constexpr uint32_t kCrystalHz = 16'000'000;
constexpr uint32_t kHsiHz = 16'000'000;
constexpr uint32_t kHighestHz = 160'000'000;
constexpr uint32_t kHighestHzBelowRange1 = 110'000'000;
constexpr uint32_t kHzPerWaitState = 32'000'000;

struct Oscillator {
    uint32_t on;
    uint32_t ready;
};

/// The first four are in the order of `RccSystemClock`.
constexpr Oscillator kOscillators[] = {
    {RCC_CR_MSISON, RCC_CR_MSISRDY}, {RCC_CR_HSION, RCC_CR_HSIRDY},
    {RCC_CR_HSEON, RCC_CR_HSERDY},   {RCC_CR_PLL1ON, RCC_CR_PLL1RDY},
    {RCC_CR_MSIKON, RCC_CR_MSIKRDY}, {RCC_CR_HSI48ON, RCC_CR_HSI48RDY},
};

uint32_t ahb_divider(uint32_t code) {
    constexpr uint32_t kDividers[] = {2, 4, 8, 16, 64, 128, 256, 512};
    // Codes below RCC_HPRE_DIV2 leave the clock undivided. The table skips 32, so the code after
    // the one for 16 gives 64, and a plain shift would be wrong.
    return code < RCC_HPRE_DIV2 ? 1 : kDividers[code - RCC_HPRE_DIV2];
}

}  // namespace

Rcc::Rcc(Machine& machine, const Pwr& pwr, const Flash& flash, Rtc& rtc)
    : RegisterFile(machine.bus, "RCC", RCC),
      machine_(machine),
      pwr_(pwr),
      flash_(flash),
      rtc_(rtc) {}

uint32_t Rcc::system_frequency() const {
    switch (RCC_CFGR1_SW.of(peek(kCfgr1))) {
    case RCC_SW_HSI16: return kHsiHz;
    case RCC_SW_HSE: return kCrystalHz;
    // Yields 0 while the PLL or its R output is off, which apply_frequency() treats as a missing
    // source.
    case RCC_SW_PLL1: return pll1_frequency(RCC_PLL1CFGR_REN, RCC_PLL1DIVR_R);
    default: return CoreClock::kResetFrequency;
    }
}

uint32_t Rcc::kernel_frequency(uint32_t selection) const {
    switch (selection) {
    case RCC_KERNEL_PCLK: return machine_.core.core_clock.frequency();
    case RCC_KERNEL_SYSCLK: return system_frequency();
    case RCC_KERNEL_HSI16: return peek(kCr) & RCC_CR_HSIRDY ? kHsiHz : 0;
    default: fail(name(), "kernel clock %u is not modelled", selection);
    }
}

uint32_t Rcc::pll1_p_frequency() const {
    return pll1_frequency(RCC_PLL1CFGR_PEN, RCC_PLL1DIVR_P);
}

bool Rcc::hsi48_running() const {
    return peek(kCr) & RCC_CR_HSI48RDY;
}

uint32_t Rcc::pll1_frequency(uint32_t output_enable, Field divider) const {
    // Each output has its own enable bit, so a running PLL can still give 0 here.
    if (!(peek(kCr) & RCC_CR_PLL1RDY) || !(peek(kPllConfig) & output_enable)) return 0;
    const uint64_t input_hz = kCrystalHz / (RCC_PLL1CFGR_M.of(peek(kPllConfig)) + 1);
    const uint32_t dividers = peek(kPllDividers);
    // Each field holds its factor less one: M = 0, N = 9 and a divider of 0 give 16 MHz * 10 / 1 =
    // 160 MHz. The product needs 64 bits, since 16 MHz times 269 already overflows 32.
    return input_hz * (RCC_PLL1DIVR_N.of(dividers) + 1) / (divider.of(dividers) + 1);
}

uint32_t Rcc::read(uint32_t offset, unsigned) {
    return offset == kBdcr ? rtc_.domain_control() : word(offset);
}

void Rcc::write(uint32_t offset, uint32_t value, unsigned) {
    switch (offset) {
    case kCr: return switch_oscillators(value);
    case kCfgr1:
        // The status field copies the selection in the same write, so a switch of clocks is
        // complete at once and SWS cannot be set by hand.
        word(offset) = (value & ~RCC_CFGR1_SWS.mask()) | RCC_CFGR1_SWS(RCC_CFGR1_SW.of(value));
        return apply_frequency();
    case kCfgr2: word(offset) = value; return apply_frequency();
    case kPllConfig:
    case kPllDividers:
        if (word(kCr) & RCC_CR_PLL1ON) fail(name(), "PLL1 configured while it runs");
        break;
    case kBdcr: return rtc_.set_domain_control(value);
    }
    word(offset) = value;
    if (offset >= kResets && offset < kSleepEnables) {
        // The reset words and the enable words lie one after the other, and the remainder maps
        // both onto the same group number.
        apply_gates((offset - kResets) / sizeof(Register) % RCC_GROUP_COUNT);
    }
}

void Rcc::reset() {
    RegisterFile::reset();
    // The base class has zeroed every word, including the ready bits. Without these two
    // oscillators apply_frequency() would find the selected source off and fail.
    switch_oscillators(RCC_CR_MSISON | RCC_CR_MSIKON);
}

void Rcc::switch_oscillators(uint32_t value) {
    // Ready follows on for each oscillator, and whatever was written to the ready bits is dropped.
    for (const auto [on, ready] : kOscillators) value = value & on ? value | ready : value & ~ready;
    const bool pll_has_input =
        RCC_PLL1CFGR_SRC.of(word(kPllConfig)) == RCC_PLLSRC_HSE && (value & RCC_CR_HSERDY);
    if ((value & RCC_CR_PLL1ON) && !pll_has_input) fail(name(), "PLL1 runs without the crystal");
    // Has to be stored first, because apply_frequency() reads the ready bits back from this
    // register.
    word(kCr) = value;
    apply_frequency();
}

void Rcc::apply_frequency() {
    const uint32_t hertz = system_frequency() / ahb_divider(RCC_CFGR2_HPRE.of(word(kCfgr2)));
    // Fixed sources report their frequency even while off, so the ready bit is checked as well.
    // The SW code serves as the index into the table, whose order must not change.
    if (!(word(kCr) & kOscillators[RCC_CFGR1_SW.of(word(kCfgr1))].ready) || hertz == 0) {
        fail(name(), "the system clock's source is off");
    }
    const bool full_voltage = pwr_.voltage_range() == PWR_VOS_RANGE1;
    if (hertz > (full_voltage ? kHighestHz : kHighestHzBelowRange1)) {
        fail(name(), "%u Hz is too fast for the core's voltage", hertz);
    }
    // Four wait states allow (4 + 1) * 32 = 160 MHz; with three, anything above 128 MHz fails.
    if (hertz > (flash_.wait_states() + 1) * kHzPerWaitState) {
        fail(name(), "%u Hz is too fast for %u flash wait states", hertz, flash_.wait_states());
    }
    CoreClock& core_clock = machine_.core.core_clock;
    if (hertz != core_clock.frequency()) core_clock.set_frequency(hertz);
}

void Rcc::apply_gates(unsigned group) {
    const uint32_t offset = group * sizeof(Register);
    machine_.bus.set_gates(group, word(kEnables + offset), word(kResets + offset));
}

}  // namespace sim
