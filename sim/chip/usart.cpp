#include "sim/chip/usart.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "sim/fail.h"

namespace sim {

struct Usart::Wiring {
    struct PinName {
        GpioPort port;
        unsigned number;

        Pin* in(Gpio& gpio) const { return port.address ? &gpio.pin(port, number) : nullptr; }
    };

    const char* name;
    UsartPort block;
    RccGate gate;
    IrqNumber irq;
    uint32_t (Rcc::*clock_register)(Field) const;
    Field clock_field;
    DmaRequest tx_request, rx_request;
    PinName tx, rx, rts, cts;
};

// clang-format off
const Usart::Wiring Usart::kUsart1{
    "USART1", USART1, RCC_GATE_USART1, IRQ_USART1, &Rcc::ccipr1, RCC_CCIPR1_USART1SEL,
    DMA_REQUEST_USART1_TX, DMA_REQUEST_USART1_RX, {GPIOB, 6}, {GPIOB, 7}, {GPIOB, 3}, {GPIOB, 4}};
const Usart::Wiring Usart::kUsart2{
    "USART2", USART2, RCC_GATE_USART2, IRQ_USART2, &Rcc::ccipr1, RCC_CCIPR1_USART2SEL,
    DMA_REQUEST_USART2_TX, DMA_REQUEST_USART2_RX, {GPIOA, 2}, {GPIOA, 3}};
const Usart::Wiring Usart::kUsart3{
    "USART3", USART3, RCC_GATE_USART3, IRQ_USART3, &Rcc::ccipr1, RCC_CCIPR1_USART3SEL,
    DMA_REQUEST_USART3_TX, DMA_REQUEST_USART3_RX};
const Usart::Wiring Usart::kUart4{
    "UART4", UART4, RCC_GATE_UART4, IRQ_UART4, &Rcc::ccipr1, RCC_CCIPR1_UART4SEL,
    DMA_REQUEST_UART4_TX, DMA_REQUEST_UART4_RX};
const Usart::Wiring Usart::kUart5{
    "UART5", UART5, RCC_GATE_UART5, IRQ_UART5, &Rcc::ccipr1, RCC_CCIPR1_UART5SEL,
    DMA_REQUEST_UART5_TX, DMA_REQUEST_UART5_RX};
const Usart::Wiring Usart::kUsart6{
    "USART6", USART6, RCC_GATE_USART6, IRQ_USART6, &Rcc::ccipr2, RCC_CCIPR2_USART6SEL,
    DMA_REQUEST_USART6_TX, DMA_REQUEST_USART6_RX, {GPIOC, 3}, {GPIOC, 2}};
// clang-format on

namespace {

constexpr uint32_t kControl1 = offsetof(UsartRegisters, CR1);
constexpr uint32_t kControl2 = offsetof(UsartRegisters, CR2);
constexpr uint32_t kControl3 = offsetof(UsartRegisters, CR3);
constexpr uint32_t kDivider = offsetof(UsartRegisters, BRR);
constexpr uint32_t kPrescaler = offsetof(UsartRegisters, PRESC);
constexpr uint32_t kStatus = offsetof(UsartRegisters, ISR);  ///< Holds the flags that latch.
constexpr uint32_t kReceiveData = offsetof(UsartRegisters, RDR);
constexpr uint32_t kTransmitData = offsetof(UsartRegisters, TDR);

constexpr unsigned kPinFunction = 7;
constexpr size_t kTransmitCapacity = USART_FIFO_SIZE + 1;
constexpr uint32_t kSmallestDivider = 16;
constexpr int64_t kRateTolerancePercent = 3;
constexpr uint8_t kGarbled = 0xFF;

constexpr uint32_t kFrameFormat =
    USART_CR1_M0 | USART_CR1_M1 | USART_CR1_PCE | USART_CR1_PS | USART_CR1_OVER8 | USART_CR1_FIFOEN;
constexpr uint32_t kLineErrors = USART_ISR_FE | USART_ISR_NE | USART_ISR_ORE;

}  // namespace

Usart::Usart(Machine& machine, const Rcc& rcc, Gpio& gpio, Gpdma& gpdma, const Wiring& wiring)
    : RegisterFile(machine.bus, wiring.name, wiring.block, wiring.gate),
      wiring_(wiring),
      nvic_(machine.core.nvic),
      rcc_(rcc),
      tx_pin_(wiring.tx.in(gpio)),
      rx_pin_(wiring.rx.in(gpio)),
      rts_pin_(wiring.rts.in(gpio)),
      cts_pin_(wiring.cts.in(gpio)),
      tx_dma_(gpdma.line(wiring.tx_request, wiring.block.address + kTransmitData)),
      rx_dma_(gpdma.line(wiring.rx_request, wiring.block.address + kReceiveData)),
      tx_timer_(machine.clock, [this] { finish_transmitting(); }),
      rx_timer_(machine.clock, [this] { finish_receiving(); }) {
    if (tx_pin_) tx_pin_->set_function_level(true);
    if (rts_pin_) rts_pin_->configured.listen([this] { update(); });
    if (cts_pin_) cts_pin_->changed.listen([this](bool) { update(); });
    rx_dma_.changed.listen([this] { update(); });
    tx_dma_.changed.listen([this] {
        if (tx_by_dma_ && !tx_dma_.available()) tx_timer_.stop();
        update();
    });
}

void Usart::set_peer(const Peer& peer) {
    peer_ = peer;
    update();
}

void Usart::send(std::span<const uint8_t> bytes) {
    if (arrived_ >= backlog()) {
        incoming_.erase(incoming_.begin(), incoming_.begin() + std::exchange(arrived_, 0));
    }
    incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
    update();
}

void Usart::discard_backlog() {
    incoming_.clear();
    arrived_ = 0;
    rx_timer_.stop();
}

uint32_t Usart::baud_rate() const {
    if (!is_on(0)) return 0;
    const bool over8 = peek(kControl1) & USART_CR1_OVER8;
    const uint32_t bits = peek(kDivider);
    const uint32_t divider = over8 ? (bits & 0xFFF0) | (bits & 0x7) << 1 : bits;
    if (divider < kSmallestDivider || divider > UINT16_MAX) {
        fail(name(), "%u is no baud rate divider", divider);
    }
    return kernel_frequency() * (over8 ? 2 : 1) / divider;
}

uint32_t Usart::kernel_frequency() const {
    const uint32_t selection = (rcc_.*wiring_.clock_register)(wiring_.clock_field);
    const size_t prescaler =
        std::min<size_t>(peek(kPrescaler), std::size(USART_PRESC_DIVIDERS) - 1);
    return rcc_.kernel_frequency(selection) / USART_PRESC_DIVIDERS[prescaler];
}

bool Usart::is_on(uint32_t direction) const {
    return (peek(kControl1) & (USART_CR1_UE | direction)) == (USART_CR1_UE | direction);
}

bool Usart::is_routed(const Pin* pin) const {
    return pin && pin->has_function(kPinFunction);
}

bool Usart::rates_agree() const {
    const int64_t peer = peer_.baud_rate;
    return peer == 0 || std::abs(peer - baud_rate()) * 100 <= peer * kRateTolerancePercent;
}

Time Usart::time_of(size_t bytes, uint32_t baud_rate) const {
    constexpr unsigned kStopHalfBits[] = {2, 1, 4, 3};
    const uint32_t control = peek(kControl1);
    const unsigned word_bits = control & USART_CR1_M1 ? 7 : control & USART_CR1_M0 ? 9 : 8;
    const unsigned half_bits =
        2 * (1 + word_bits) + kStopHalfBits[USART_CR2_STOP.of(peek(kControl2))];
    return duration_of(bytes * half_bits, 2 * baud_rate);
}

uint32_t Usart::status() const {
    return peek(kStatus) | (rx_fifo_.empty() ? 0 : USART_ISR_RXFNE) |
           (tx_fifo_.size() < kTransmitCapacity ? USART_ISR_TXFNF : 0) |
           (tx_fifo_.empty() ? USART_ISR_TXFE : 0) |
           (tx_fifo_.empty() && !tx_timer_.running() ? USART_ISR_TC : 0) |
           (is_on(USART_CR1_TE) ? USART_ISR_TEACK : 0) |
           (is_on(USART_CR1_RE) ? USART_ISR_REACK : 0);
}

uint32_t Usart::read(uint32_t offset, unsigned) {
    if (offset == kStatus) return status();
    if (offset == kReceiveData && !rx_fifo_.empty()) {
        word(offset) = rx_fifo_.front();
        rx_fifo_.erase(rx_fifo_.begin());
        update();
    }
    return word(offset);
}

void Usart::write(uint32_t offset, uint32_t value, unsigned) {
    switch (offset) {
    case kControl1: configure(offset, value, kFrameFormat); break;
    case kControl2: configure(offset, value, USART_CR2_STOP.mask()); break;
    case kControl3: configure(offset, value, USART_CR3_RTSE | USART_CR3_CTSE); break;
    case kDivider:
    case kPrescaler: configure(offset, value, UINT32_MAX); break;
    case offsetof(UsartRegisters, RQR): request(value); break;
    case offsetof(UsartRegisters, ICR):
        word(kStatus) &= ~(value & (kLineErrors | USART_ISR_PE));
        break;
    case kTransmitData:
        if (tx_fifo_.size() == kTransmitCapacity) fail(name(), "written while its FIFO is full");
        tx_fifo_.push_back(value);
        break;
    default: unknown_register(offset);
    }
    update();
}

void Usart::reset() {
    RegisterFile::reset();
    request(USART_RQR_TXFRQ | USART_RQR_RXFRQ);
    update();
}

void Usart::configure(uint32_t offset, uint32_t value, uint32_t only_while_off) {
    if (is_on(0) && ((word(offset) ^ value) & only_while_off)) {
        fail(name(), "offset 0x%x changed while the port is on", offset);
    }
    word(offset) = value;
    if (!is_on(0)) {
        request(USART_RQR_TXFRQ | USART_RQR_RXFRQ);
        word(kStatus) = 0;
    } else if (offset == kControl1 && (!(value & USART_CR1_FIFOEN) || baud_rate() == 0)) {
        fail(name(), "switched on without its FIFOs or its kernel clock");
    }
}

void Usart::request(uint32_t value) {
    if (value & USART_RQR_ABRRQ) word(kStatus) &= ~(USART_ISR_ABRF | USART_ISR_ABRE);
    if (value & USART_RQR_RXFRQ) rx_fifo_.clear();
    if (value & USART_RQR_TXFRQ) {
        tx_fifo_.clear();
        tx_timer_.stop();
    }
}

void Usart::update() {
    if (!rx_fifo_.empty() && dma_room()) {
        rx_fifo_.erase(rx_fifo_.begin(), rx_fifo_.begin() + rx_dma_.give(rx_fifo_));
    }
    if (!tx_timer_.running()) start_transmitting();
    if (!rx_timer_.running()) start_receiving();
    if (rts_pin_) rts_pin_->set_function_level(!rts_asserted());

    const uint32_t enabled =
        (word(kControl1) & USART_CR1_RXFNEIE ? USART_ISR_RXFNE | USART_ISR_ORE : 0) |
        (word(kControl1) & USART_CR1_PEIE ? USART_ISR_PE : 0) |
        (word(kControl3) & USART_CR3_EIE ? kLineErrors : 0);
    nvic_.set_line(wiring_.irq, status() & enabled);
}

void Usart::start_transmitting() {
    if (!is_on(USART_CR1_TE)) return;
    if ((word(kControl3) & USART_CR3_CTSE) && (!is_routed(cts_pin_) || cts_pin_->level())) return;

    tx_by_dma_ = tx_fifo_.empty() && (word(kControl3) & USART_CR3_DMAT);
    tx_run_ = tx_by_dma_ ? tx_dma_.available() : tx_fifo_.size();
    if (tx_run_ != 0) tx_timer_.start(time_of(tx_run_, baud_rate()));
}

void Usart::finish_transmitting() {
    std::vector<uint8_t> bytes(tx_run_);
    if (tx_by_dma_) {
        bytes.resize(tx_dma_.take(bytes));
    } else {
        std::copy_n(tx_fifo_.begin(), tx_run_, bytes.begin());
        tx_fifo_.erase(tx_fifo_.begin(), tx_fifo_.begin() + tx_run_);
    }
    if (!rates_agree()) std::ranges::fill(bytes, kGarbled);
    if (is_routed(tx_pin_)) transmitted(bytes);
    update();
}

bool Usart::rts_asserted() const {
    return is_on(USART_CR1_RE) && (peek(kControl3) & USART_CR3_RTSE) && is_routed(rts_pin_) &&
           rx_fifo_.size() < USART_FIFO_SIZE;
}

size_t Usart::dma_room() const {
    return peek(kControl3) & USART_CR3_DMAR ? rx_dma_.available() : 0;
}

void Usart::start_receiving() {
    if (backlog() == 0 || (peer_.obeys_rts && !rts_asserted())) return;
    const uint32_t rate = peer_.baud_rate ? peer_.baud_rate : baud_rate();
    if (rate == 0) return discard_backlog();

    const size_t room = dma_room() ? dma_room() : USART_FIFO_SIZE - rx_fifo_.size();
    rx_run_ = std::min(backlog(), std::max<size_t>(room, 1));
    rx_timer_.start(time_of(rx_run_, rate));
}

void Usart::finish_receiving() {
    const bool listening = is_on(USART_CR1_RE) && is_routed(rx_pin_);
    const size_t taken = listening ? receive({&incoming_[arrived_], rx_run_}) : 0;
    if (listening && taken < rx_run_ && !peer_.obeys_rts) word(kStatus) |= USART_ISR_ORE;
    arrived_ += peer_.obeys_rts && (listening || !rts_asserted()) ? taken : rx_run_;

    if (backlog() == 0) drained();
    update();
}

size_t Usart::receive(std::span<uint8_t> bytes) {
    if ((word(kControl2) & USART_CR2_ABREN) && !(word(kStatus) & USART_ISR_ABRF)) {
        measure_baud_rate(bytes.front());
    }
    if (!rates_agree()) {
        std::ranges::fill(bytes, kGarbled);
        word(kStatus) |= USART_ISR_FE;
    }
    word(kStatus) |= std::exchange(disturbance_, 0);

    const size_t by_dma = dma_room() ? rx_dma_.give(bytes) : 0;
    const size_t kept = std::min(bytes.size() - by_dma, USART_FIFO_SIZE - rx_fifo_.size());
    rx_fifo_.insert(rx_fifo_.end(), bytes.begin() + by_dma, bytes.begin() + by_dma + kept);
    return by_dma + kept;
}

void Usart::measure_baud_rate(uint8_t character) {
    // What the character must look like in each mode, its first bit lowest.
    constexpr struct {
        uint8_t mask, bits;
    } kPatterns[] = {{0x01, 0x01}, {0x03, 0x01}, {0xFF, 0x7F}, {0xFF, 0x55}};
    const auto pattern = kPatterns[USART_CR2_ABRMOD.of(word(kControl2))];
    const bool over8 = word(kControl1) & USART_CR1_OVER8;
    const uint32_t rate = peer_.baud_rate ? peer_.baud_rate : baud_rate();
    const uint32_t divider = (kernel_frequency() * (over8 ? 2 : 1) + rate / 2) / rate;

    word(kStatus) |= USART_ISR_ABRF;
    if ((character & pattern.mask) != pattern.bits || divider < kSmallestDivider ||
        divider > UINT16_MAX) {
        word(kStatus) |= USART_ISR_ABRE;
    } else {
        word(kDivider) = over8 ? (divider & 0xFFF0) | (divider & 0xF) >> 1 : divider;
    }
}

}  // namespace sim
