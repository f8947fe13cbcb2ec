/*
 * Pairs bytes from the DMA with timer steps after the fact: catch_up() compares the current step
 * with the last one served, and keeps only the newest bytes. It runs when someone asks for them or
 * looks at the DMA, and from a timer when the channel is to interrupt.
 */
#include "sim/chip/scan_spi.h"

#define REG(name) offsetof(SpiRegisters, name)

namespace sim {
namespace {

constexpr unsigned kSckFunction = 5;
constexpr unsigned kMosiFunction = 3;

}  // namespace

ScanSpi::ScanSpi(Machine& machine, Gpio& gpio, Gpdma& gpdma, StepTimer& steps)
    : RegisterFile(machine.bus, "SPI2", SPI2, RCC_GATE_SPI2),
      clock_(machine.clock),
      steps_(steps),
      sck_(gpio.pin(GPIOB, 13)),
      mosi_(gpio.pin(GPIOC, 1)),
      dma_(gpdma.line(DMA_REQUEST_ROW_SCAN, SPI2.address + REG(TXDR))),
      timer_(machine.clock, [this] {
          catch_up();
          schedule();
      }) {
    dma_.observed.listen([this] { catch_up(); });
    dma_.changed.listen([this] { schedule(); });
    steps.started.listen([this] {
        // Step numbers begin again with the timer, so the last one served has to as well.
        last_step_ = 0;
        schedule();
    });
}

const std::deque<ScanSpi::Sent>& ScanSpi::recent() {
    catch_up();
    return recent_;
}

void ScanSpi::reset() {
    RegisterFile::reset();
    timer_.stop();
    recent_.clear();
}

bool ScanSpi::sending() const {
    constexpr uint32_t kStarted = SPI_CR1_SPE | SPI_CR1_CSTART;
    constexpr uint32_t kFormat = SPI_CFG2_MASTER | SPI_CFG2_LSBFRST | SPI_CFG2_CPOL | SPI_CFG2_CPHA;
    // Any missing condition, be it the timer, the data, the format or the pins, counts as not
    // sending.
    return steps_.running() && dma_.available() && (peek(REG(CR1)) & kStarted) == kStarted &&
           (peek(REG(CFG1)) & SPI_CFG1_TXDMAEN) && SPI_CFG1_DSIZE.of(peek(REG(CFG1))) == 7 &&
           (peek(REG(CFG2)) & kFormat) == SPI_CFG2_MASTER && sck_.has_function(kSckFunction) &&
           mosi_.has_function(kMosiFunction);
}

void ScanSpi::catch_up() {
    // Stale bytes must not be taken for ones still on the line.
    if (!sending()) return recent_.clear();
    const uint64_t step = steps_.step_at(clock_.now());
    // At step 1000 with none served, 968 bytes are skipped and only the last 32 are taken one by
    // one.
    if (step - last_step_ > kRemembered) last_step_ += dma_.skip(step - last_step_ - kRemembered);
    for (uint8_t byte; last_step_ < step && dma_.take({&byte, 1});) {
        // The number goes up first, so the first byte belongs to step 1.
        recent_.push_back({++last_step_, byte});
        if (recent_.size() > kRemembered) recent_.pop_front();
    }
}

void ScanSpi::schedule() {
    timer_.stop();
    if (sending() && dma_.interrupts()) {
        // The step that takes the last available byte: with 40 served and 100 waiting, the start
        // of step 140.
        timer_.start_at(steps_.start_of(last_step_ + dma_.available()));
    }
}

}  // namespace sim
