#include "sim/chip/ucpd.h"

#include "sim/fail.h"
#include "targets/k21/chip/irq.h"

namespace sim {
namespace {

constexpr uint32_t kConfig = offsetof(UcpdRegisters, CFG1);
constexpr uint32_t kControl = offsetof(UcpdRegisters, CR);
constexpr uint32_t kMask = offsetof(UcpdRegisters, IMR);
constexpr uint32_t kStatus = offsetof(UcpdRegisters, SR);
constexpr uint32_t kTxOrderedSet = offsetof(UcpdRegisters, TX_ORDSET);
constexpr uint32_t kTxSize = offsetof(UcpdRegisters, TX_PAYSZ);

constexpr uint32_t kChangeableWhileOn = UCPD_CFG1_UCPDEN | UCPD_CFG1_TXDMAEN | UCPD_CFG1_RXDMAEN;
constexpr uint32_t kSinkSetup = UCPD_CR_ANAMODE_SINK | UCPD_CR_CCENABLE_BOTH;

constexpr uint32_t kBitRate = 300'000;
constexpr uint32_t kBitRateTolerance = 30'000;

struct Detector {
    uint32_t disable;
    Field state;
    uint32_t event;
};

constexpr Detector kDetectors[] = {
    {UCPD_CR_CC1TCDIS, UCPD_SR_VSTATE_CC1, UCPD_FLAG_TYPECEVT1},
    {UCPD_CR_CC2TCDIS, UCPD_SR_VSTATE_CC2, UCPD_FLAG_TYPECEVT2},
};

}  // namespace

Ucpd::Ucpd(Machine& machine, const Rcc& rcc, Gpdma& gpdma)
    : RegisterFile(machine.bus, "UCPD1", UCPD1, RCC_GATE_UCPD1),
      nvic_(machine.core.nvic),
      rcc_(rcc),
      tx_dma_(gpdma.line(DMA_REQUEST_UCPD1_TX, UCPD1.address + offsetof(UcpdRegisters, TXDR))),
      rx_dma_(gpdma.line(DMA_REQUEST_UCPD1_RX, UCPD1.address + offsetof(UcpdRegisters, RXDR))),
      tx_timer_(machine.clock, [this] { finish_transmitting(); }),
      rx_timer_(machine.clock, [this] { finish_receiving(); }) {}

Time Ucpd::time_of(size_t bytes) {
    // The preamble, the ordered set, the payload and its CRC at ten bits a byte, and the end mark.
    return duration_of(64 + 20 + (bytes + 4) * 10 + 5, kBitRate);
}

uint32_t Ucpd::read(uint32_t offset, unsigned) {
    return word(offset);
}

void Ucpd::write(uint32_t offset, uint32_t value, unsigned) {
    switch (offset) {
    case kConfig: configure(value); break;
    case kControl: control(value); break;
    case offsetof(UcpdRegisters, ICR):
        word(kStatus) &= ~(value & UINT16_MAX & ~UCPD_SR_RXERR);
        if (value & UCPD_FLAG_RXMSGEND) word(kStatus) &= ~UCPD_SR_RXERR;
        break;
    case kMask:
    case kTxOrderedSet:
    case kTxSize: word(offset) = value; break;
    default: unknown_register(offset);
    }
    detect_levels();
}

void Ucpd::reset() {
    RegisterFile::reset();
    tx_timer_.stop();
    rx_timer_.stop();
    raise(0);
}

void Ucpd::configure(uint32_t value) {
    if ((word(kConfig) & UCPD_CFG1_UCPDEN) && ((word(kConfig) ^ value) & ~kChangeableWhileOn)) {
        fail(name(), "configured while it is on");
    }
    word(kConfig) = value;
    if (!(value & UCPD_CFG1_UCPDEN)) return;

    const uint32_t clock =
        rcc_.kernel_frequency(RCC_KERNEL_HSI16) >> UCPD_CFG1_PSC_UCPDCLK.of(value);
    const uint32_t rate = clock / (UCPD_CFG1_HBITCLKDIV.of(value) + 1) / 2;
    if (rate < kBitRate - kBitRateTolerance || rate > kBitRate + kBitRateTolerance) {
        fail(name(), "no source understands %u bit/s", rate);
    }
}

void Ucpd::control(uint32_t value) {
    const uint32_t commands = value & (UCPD_CR_TXSEND | UCPD_CR_TXHRST);
    word(kControl) = value & ~commands;
    if (commands && !(word(kConfig) & UCPD_CFG1_UCPDEN)) fail(name(), "told to send while off");

    if (commands & UCPD_CR_TXHRST) {
        if (tx_timer_.running()) raise(UCPD_FLAG_TXMSGABT);
        outgoing_.clear();
        tx_timer_.start(time_of(0));
    } else if (commands & UCPD_CR_TXSEND) {
        start_message();
    }
}

void Ucpd::set_level(unsigned line, unsigned level) {
    levels_.at(line - 1) = level;
    detect_levels();
}

// A detector that is off keeps its last state, and catches up when it is on again.
void Ucpd::detect_levels() {
    uint32_t events = 0;
    if ((word(kConfig) & UCPD_CFG1_UCPDEN) && (word(kControl) & kSinkSetup) == kSinkSetup) {
        for (size_t i = 0; i < levels_.size(); ++i) {
            const auto& [disable, state, event] = kDetectors[i];
            if ((word(kControl) & disable) || state.of(word(kStatus)) == levels_[i]) continue;
            word(kStatus) = (word(kStatus) & ~state.mask()) | state(levels_[i]);
            events |= event;
        }
    }
    raise(events);
}

void Ucpd::raise(uint32_t flags) {
    word(kStatus) |= flags;
    nvic_.set_line(IRQ_UCPD1, word(kStatus) & word(kMask));
}

unsigned Ucpd::selected_line() const {
    return peek(kControl) & UCPD_CR_PHYCCSEL ? 2 : 1;
}

void Ucpd::start_message() {
    if (word(kTxOrderedSet) != UCPD_TX_ORDSET_SOP) fail(name(), "no such ordered set");
    if (!idle()) return raise(UCPD_FLAG_TXMSGDISC);
    if (discards > 0) {
        --discards;
        return raise(UCPD_FLAG_TXMSGDISC);
    }
    outgoing_.resize(word(kTxSize));
    if (outgoing_.empty() || !(word(kConfig) & UCPD_CFG1_TXDMAEN) ||
        tx_dma_.take(outgoing_) != outgoing_.size()) {
        fail(name(), "the DMA did not supply a message of %zu bytes", outgoing_.size());
    }
    tx_timer_.start(time_of(outgoing_.size()));
}

void Ucpd::finish_transmitting() {
    if (outgoing_.empty()) {
        raise(UCPD_FLAG_HRSTSENT);
        hard_reset_sent(selected_line());
    } else {
        raise(UCPD_FLAG_TXMSGSENT);
        transmitted(selected_line(), outgoing_);
    }
}

bool Ucpd::hears(unsigned line, uint32_t ordered_set) const {
    const uint32_t needed = UCPD_CFG1_UCPDEN | ordered_set;
    return (peek(kConfig) & needed) == needed && (peek(kControl) & UCPD_CR_PHYRXEN) &&
           line == selected_line();
}

void Ucpd::receive(unsigned line, std::span<const uint8_t> message, bool bad_crc) {
    if (!hears(line, UCPD_CFG1_RXORDSETEN_SOP)) return;
    incoming_.assign(message.begin(), message.end());
    incoming_line_ = line;
    incoming_bad_crc_ = bad_crc;
    word(offsetof(UcpdRegisters, RX_ORDSET)) = UCPD_RX_ORDSET_SOP;
    raise(UCPD_FLAG_RXORDDET);
    rx_timer_.start(time_of(message.size()));
}

void Ucpd::finish_receiving() {
    if (!hears(incoming_line_, UCPD_CFG1_RXORDSETEN_SOP)) return;
    const size_t taken = word(kConfig) & UCPD_CFG1_RXDMAEN ? rx_dma_.give(incoming_) : 0;
    word(offsetof(UcpdRegisters, RX_PAYSZ)) = incoming_.size();
    raise(UCPD_FLAG_RXMSGEND | (incoming_bad_crc_ ? UCPD_SR_RXERR : 0) |
          (taken < incoming_.size() ? UCPD_FLAG_RXOVR : 0));
}

void Ucpd::receive_hard_reset(unsigned line) {
    if (!hears(line, UCPD_CFG1_RXORDSETEN_HRST)) return;
    // It cuts off whatever is on the line, and the end of that is never reported.
    rx_timer_.stop();
    tx_timer_.stop();
    raise(UCPD_FLAG_RXHRSTDET);
}

}  // namespace sim
