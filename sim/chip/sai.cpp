/*
 * Works out from the clock how many frames should have left since the start, takes that many
 * samples from the DMA and hands them to the listeners of sent. A timer set for the end of the
 * data now available, a look at the DMA and each accepted register write all lead to catch_up().
 * Only one setup is accepted, and it is checked when the block is enabled.
 */
#include "sim/chip/sai.h"

#include "sim/fail.h"

#define REG(name) offsetof(SaiRegisters, name)

namespace sim {
namespace {

constexpr unsigned kPinFunction = 13;

constexpr uint32_t kI2sControl =
    SAI_CR1_DS(SAI_DS_16_BITS) | SAI_CR1_CKSTR | SAI_CR1_MONO | SAI_CR1_DMAEN | SAI_CR1_SAIEN;
constexpr uint32_t kI2sFrame =
    SAI_FRCR_FRL(31) | SAI_FRCR_FSALL(15) | SAI_FRCR_FSDEF | SAI_FRCR_FSOFF;
constexpr uint32_t kI2sSlots =
    SAI_SLOTR_SLOTSZ(SAI_SLOTSZ_16_BITS) | SAI_SLOTR_NBSLOT(1) | SAI_SLOTR_SLOTEN(0b11);

}  // namespace

Sai::Sai(Machine& machine, const Rcc& rcc, Gpio& gpio, Gpdma& gpdma)
    : RegisterFile(machine.bus, "SAI1", SAI1, RCC_GATE_SAI1),
      clock_(machine.clock),
      rcc_(rcc),
      gpio_(gpio),
      dma_(gpdma.line(DMA_REQUEST_SAI1_A, SAI1.address + REG(DR))),
      timer_(machine.clock, [this] { catch_up(); }) {
    dma_.observed.listen([this] { catch_up(); });
    dma_.changed.listen([this] { schedule(); });
}

void Sai::write(uint32_t offset, uint32_t value, unsigned width) {
    if (offset == REG(DR)) fail(name(), "samples from the processor are not modelled");
    if (running_ && offset != REG(CR1)) fail(name(), "configured while enabled");
    // Frames due before this write are handed on while running_ still has its old value; after a
    // disable they would be lost.
    catch_up();
    RegisterFile::write(offset, value, width);
    if (offset != REG(CR1)) return;

    // Only the change from off to on restarts the frame count.
    if (!running_ && (value & SAI_CR1_SAIEN)) start();
    running_ = value & SAI_CR1_SAIEN;
    schedule();
}

void Sai::reset() {
    RegisterFile::reset();
    running_ = false;
    timer_.stop();
}

void Sai::start() {
    const uint32_t control = peek(REG(CR1));
    // Enable bits beyond the first two slots are ignored in the comparison.
    const uint32_t absent_slots = SAI_SLOTR_SLOTEN(~0b11u);
    if ((control & ~SAI_CR1_MCKDIV.mask()) != kI2sControl || peek(REG(FRCR)) != kI2sFrame ||
        (peek(REG(SLOTR)) & ~absent_slots) != kI2sSlots) {
        fail(name(), "only 16-bit mono I2S from the DMA is modelled");
    }
    clock_hz_ = rcc_.pll1_p_frequency();
    if (rcc_.ccipr2(RCC_CCIPR2_SAI1SEL) != RCC_SAI1SEL_PLL1P || clock_hz_ == 0) {
        fail(name(), "enabled without the kernel clock");
    }
    // A divider of 0 counts as 1.
    clocks_per_frame_ = SAI_CLOCKS_PER_FRAME * std::max(SAI_CR1_MCKDIV.of(control), 1u);
    started_at_ = clock_.now();
    frames_ = 0;
}

void Sai::catch_up() {
    if (!running_) return;
    // Counted from the start, not from the last call, so rounding errors do not add up.
    const uint64_t due = count_in(clock_.now() - started_at_, clock_hz_) / clocks_per_frame_;
    if (due > frames_) {
        // What the DMA does not supply goes out as silence.
        std::vector<int16_t> samples(due - frames_);
        // Moved on before the calls below, so that a listener that calls catch_up() again finds
        // nothing due.
        frames_ = due;
        dma_.take({reinterpret_cast<uint8_t*>(samples.data()), samples.size() * sizeof(int16_t)});
        // Samples are used up even when the pins are not connected; they just go unheard.
        if (connected()) sent(samples, clock_hz_ / clocks_per_frame_);
    }
    schedule();
}

void Sai::schedule() {
    // Without data there is no timer, and the silence is made up at the next catch_up().
    if (!running_ || dma_.available() == 0) return timer_.stop();
    // Available bytes are rounded up to whole samples: 5 bytes make 3 frames.
    const uint64_t frames = frames_ + (dma_.available() + 1) / sizeof(int16_t);
    // The extra nanosecond puts the timer just past the end of the frame, so rounding cannot leave
    // it one short.
    const Time due = started_at_ + duration_of(frames * clocks_per_frame_, clock_hz_) + 1ns;
    timer_.start_at(std::max(due, clock_.now()));
}

bool Sai::connected() const {
    return gpio_.pin(GPIOA, 8).has_function(kPinFunction) &&
           gpio_.pin(GPIOA, 9).has_function(kPinFunction) &&
           gpio_.pin(GPIOA, 10).has_function(kPinFunction);
}

}  // namespace sim
