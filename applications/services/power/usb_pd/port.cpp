/*
 * Drives the UCPD peripheral as a USB PD sink: it detects the cable's orientation, sends messages
 * by DMA and receives them in the interrupt. `start` reads the lines once; `watch_lines` then arms
 * the detectors for the next change, and `connect` opens the receiver on the line that was found.
 * The interrupt posts what happens to `events_` and answers good messages with GoodCRC itself.
 * `tx_idle_` keeps `send` from overwriting a message that is still on its way.
 */
#include "applications/services/power/usb_pd/port.h"

#include <cstring>

#include "targets/k21/chip/pwr.h"
#include "targets/k21/chip/ucpd.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"
#include "targets/k21/daxo_hal/daxo_hal_dma.h"
#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"

namespace pd {
namespace {

/// With nothing plugged in, the first event never comes.
constexpr uint32_t kFirstEventLimitMs = 100;

/// The longest message takes less than 2 ms.
constexpr daxo::Milliseconds kTransmitLimit = 10ms;

constexpr uint32_t kLineEvents = UCPD_FLAG_TYPECEVT1 | UCPD_FLAG_TYPECEVT2;
constexpr uint32_t kLineStates = UCPD_SR_VSTATE_CC1.mask() | UCPD_SR_VSTATE_CC2.mask();
constexpr uint32_t kDetectorsOff = UCPD_CR_CC1TCDIS | UCPD_CR_CC2TCDIS;
// A transmission can end as sent, discarded or aborted. Each of them has to release `tx_idle_`, or
// the next `send` would wait out its full limit.
constexpr uint32_t kTransmitEnds = UCPD_FLAG_TXMSGSENT | UCPD_FLAG_TXMSGDISC | UCPD_FLAG_TXMSGABT;
constexpr uint32_t kMessageEvents = UCPD_FLAG_RXORDDET | UCPD_FLAG_RXMSGEND | kTransmitEnds;

Attachment attachment_of(uint32_t status) {
    const auto cc1 = static_cast<uint8_t>(UCPD_SR_VSTATE_CC1.of(status));
    const auto cc2 = static_cast<uint8_t>(UCPD_SR_VSTATE_CC2.of(status));
    if (cc1 && !cc2) return {1, cc1};
    if (cc2 && !cc1) return {2, cc2};
    return {};
}

/// All the types that revision 3.0 defines, but for GoodCRC itself.
bool needs_good_crc(Header header) {
    if (!header.is_from_partner()) return false;
    // Type 1 means GoodCRC only when there are no objects; with objects it is Source_Capabilities,
    // which the next line accepts.
    if (header.object_count == 0) return header.type >= 2 && header.type <= 24;
    return (header.type >= 1 && header.type <= 12) || header.type == 15;
}

DmaChannel take_channel(const DmaConfig& config) {
    uint32_t number;
    // Running out of channels is fatal here. The channel is kept for good, so this may run only
    // once per direction.
    daxo_check(daxo_hal_dma_allocate_gpdma_channel(&number));
    dma_configure(gpdma_channel(number), config);
    return gpdma_channel(number);
}

}  // namespace

Attachment Port::start() {
    set_up_controller();
    for (uint32_t ms = 0; ms < kFirstEventLimitMs && !UCPD1->SR.any(kLineEvents); ++ms) {
        daxo_delay_tick(daxo_ms_to_ticks(1));
    }
    UCPD1->ICR.write(kLineEvents);
    // This snapshot is what later line events are compared with, so an unchanged state is not
    // reported again.
    reported_lines_ = UCPD1->SR.read() & kLineStates;
    const Attachment attachment = attachment_of(reported_lines_);
    UCPD1->CR.set(kDetectorsOff);

    // The handler is installed last, so it cannot take the line events that the loop above polls
    // for.
    daxo_hal_interrupt_set_isr_ex(DaxoHalInterruptIdUCPD1, DaxoHalInterruptPriorityHighest,
                                  daxo::thunk<&Port::on_interrupt>, this);
    return attachment;
}

void Port::set_up_controller() {
    daxo_hal_gpio_init_simple(&gpio_ucpd_cc1, GpioModeAnalog);
    daxo_hal_gpio_init_simple(&gpio_ucpd_cc2, GpioModeAnalog);
    daxo_hal_bus_enable(DaxoHalBusUCPD1);
    daxo_hal_bus_enable(DaxoHalBusCRC);

    // 16 MHz / 2 / 14 gives half bits for 286 kbit/s; the window and the gap count those.
    UCPD1->CFG1.write(UCPD_CFG1_PSC_UCPDCLK(1) | UCPD_CFG1_HBITCLKDIV(13) | UCPD_CFG1_TRANSWIN(9) |
                      UCPD_CFG1_IFRGAP(14));
    UCPD1->CR.clear(UCPD_CR_FRSRXEN);
    set_up_dma();
    UCPD1->IMR.set(kLineEvents | UCPD_FLAG_RXHRSTDET);
    UCPD1->CFG1.set(UCPD_CFG1_RXORDSETEN_SOP | UCPD_CFG1_RXORDSETEN_HRST);

    // The controller's own pull-downs take over from those that serve a dead battery.
    PWR->UCPDR.set(PWR_UCPDR_UCPD_DBDIS);
    // The clock dividers and ordered-set choices in CFG1 can be written only while the peripheral
    // is disabled, so they come before this.
    UCPD1->CFG1.set(UCPD_CFG1_UCPDEN);
    UCPD1->CR.set(UCPD_CR_CCENABLE_BOTH | UCPD_CR_ANASUBMODE(1) | UCPD_CR_ANAMODE_SINK);
    UCPD1->CFG1.set(UCPD_CFG1_RXDMAEN | UCPD_CFG1_TXDMAEN);
}

void Port::set_up_dma() {
    rx_dma_ = take_channel({.request = DMA_REQUEST_UCPD1_RX,
                            .direction = DmaDirection::FromPeripheral,
                            .source = {UCPD1->RXDR.address()},
                            .destination = {.increment = true},
                            .priority = DmaPriority::High});
    tx_dma_ = take_channel({.request = DMA_REQUEST_UCPD1_TX,
                            .direction = DmaDirection::ToPeripheral,
                            .source = {.increment = true},
                            .destination = {UCPD1->TXDR.address()},
                            .priority = DmaPriority::High});
}

void Port::watch_lines() {
    // The interrupt changes CR too, and a change made between this read and write would be lost.
    daxo::CriticalSection critical;
    UCPD1->CR.clear(kDetectorsOff);
}

void Port::connect(uint8_t line) {
    message_id_ = 0;
    revision_ = kRevision30;
    // Lets the first `send` go at once, even if the last connection broke off in the middle of a
    // message.
    tx_idle_.release();

    daxo::CriticalSection critical;
    UCPD1->CR.assign(UCPD_CR_PHYCCSEL, line == 2);
    arm_receiver();
    // Flags left from before are cleared ahead of the unmasking, or they would raise an interrupt
    // for an old message.
    UCPD1->ICR.write(kMessageEvents);
    UCPD1->IMR.set(kMessageEvents);
    UCPD1->CR.set(UCPD_CR_PHYRXEN);
}

void Port::disconnect() {
    // Frees a sender that waits for a transmission whose end may no longer be reported.
    tx_idle_.release();

    daxo::CriticalSection critical;
    UCPD1->CR.clear(UCPD_CR_PHYRXEN);
    dma_stop(rx_dma_);
    // Line events stay enabled, so a new cable can still be noticed.
    UCPD1->IMR.clear(kMessageEvents);
}

void Port::send_hard_reset() {
    daxo::CriticalSection critical;
    UCPD1->CR.set(UCPD_CR_TXHRST);
}

void Port::send(uint8_t type, std::span<const uint32_t> objects) {
    daxo_assert(objects.size() <= kMaxObjects);
    // Zeroed, so the role bits say sink and UFP. `message_id_` is used as it stands and is not
    // advanced here.
    Message message{};
    message.header.type = type;
    message.header.revision = revision_;
    message.header.id = message_id_;
    message.header.object_count = objects.size();
    for (size_t i = 0; i < objects.size(); ++i) message.objects[i] = objects[i];

    // After the limit the last message counts as lost: no source may stall the power thread.
    tx_idle_.acquire(kTransmitLimit);
    transmit(message);
}

void Port::transmit(const Message& message) {
    daxo::CriticalSection critical;
    dma_stop(tx_dma_);
    // The DMA reads the message after this function has returned, so it needs a copy that outlives
    // the caller's. The channel is stopped first so that it cannot read a half-written one.
    tx_message_ = message;
    tx_dma_->CSAR.write(bus_address(&tx_message_));
    tx_dma_->CBR1.write(message.size());
    // The message must be in memory before the DMA starts to read it.
    cpu_memory_barrier();
    dma_start(tx_dma_);

    UCPD1->TX_ORDSET.write(UCPD_TX_ORDSET_SOP);
    // Header and objects only, without the CRC: a request with one object is 2 + 4 = 6 bytes, a
    // GoodCRC 2.
    UCPD1->TX_PAYSZ.write(message.size());
    UCPD1->CR.set(UCPD_CR_TXSEND);
}

void Port::arm_receiver() {
    dma_stop(rx_dma_);
    // A message that is shorter than its header says must not show the objects of an earlier one.
    std::memset(rx_buffer_, 0, sizeof rx_buffer_);
    rx_dma_->CDAR.write(bus_address(rx_buffer_));
    rx_dma_->CBR1.write(sizeof rx_buffer_);
    cpu_memory_barrier();
    dma_start(rx_dma_);
}

void Port::on_interrupt() {
    const uint32_t status = UCPD1->SR.read();
    const uint32_t events = status & UCPD1->IMR.read();
    // Cleared before the handling, so an event that comes in meanwhile raises the interrupt again.
    UCPD1->ICR.write(events);

    if (events & kLineEvents) on_lines_event(status);
    // A hard reset from the source also ends a message under way, so it frees the sender as well.
    if (events & (kTransmitEnds | UCPD_FLAG_RXHRSTDET)) tx_idle_.release();
    if (events & UCPD_FLAG_RXORDDET) {
        // Kept for `on_message_end`, which may run in this same interrupt and so must come after
        // it.
        rx_ordered_set_ = static_cast<uint8_t>(UCPD1->RX_ORDSET.read_field(UCPD_RX_ORDSET_TYPE));
    }
    if (events & UCPD_FLAG_RXMSGEND) on_message_end(status);
    if (events & UCPD_FLAG_RXHRSTDET) events_.put({PortEvent::Type::HardReset}, 0ms);
}

void Port::on_lines_event(uint32_t status) {
    // The detectors stay off after each event until `watch_lines` turns them on again.
    UCPD1->CR.set(kDetectorsOff);
    const uint32_t lines = status & kLineStates;
    if (lines == reported_lines_) return;
    // If the queue is full, `reported_lines_` keeps its old value, so the next line event can
    // still report the change.
    if (events_.put({PortEvent::Type::LinesChanged, attachment_of(lines)}, 0ms)) {
        reported_lines_ = lines;
    }
}

void Port::on_message_end(uint32_t status) {
    dma_stop(rx_dma_);
    if (status & UCPD_FLAG_RXOVR) UCPD1->ICR.write(UCPD_FLAG_RXOVR);

    const bool intact = !(status & UCPD_SR_RXERR);
    PortEvent event{.type = intact ? PortEvent::Type::Received : PortEvent::Type::ReceiveError,
                    .ordered_set = rx_ordered_set_};
    std::memcpy(&event.message, rx_buffer_, sizeof event.message);
    const Header header = event.message.header;

    // The source allows 195 us for the acknowledgement. Without one it repeats the message, which
    // is just what a full queue needs.
    const bool posted = events_.put(event, 0ms);
    // A damaged message is posted as an error but not acknowledged, and neither is one with
    // another ordered set, such as a message for the cable.
    if (posted && intact && rx_ordered_set_ == UCPD_RX_ORDSET_SOP && needs_good_crc(header)) {
        revision_ = header.revision;
        // Takes the token if it is free, so a `send` that answers this message waits until the
        // GoodCRC is out. An interrupt cannot wait, so it goes on without the token too.
        tx_idle_.acquire(0ms);
        transmit({.header = {.type = static_cast<uint8_t>(Control::GoodCrc),
                             .revision = header.revision,
                             .id = header.id}});
    }
    // Done after every message, good or bad, as the DMA was stopped above and the buffer has been
    // copied into the event.
    arm_receiver();
}

}  // namespace pd
