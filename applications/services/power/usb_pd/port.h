/// The USB-C port's controller: watches the CC lines, and moves and acknowledges messages.
#pragma once

#include <atomic>
#include <span>

#include "applications/services/power/usb_pd/message.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/chip/gpdma.h"

namespace pd {

/// Which way round the cable is plugged in, and what the source's pull-up says.
struct Attachment {
    uint8_t line;   ///< 1 or 2; 0 when neither line is active, or both are.
    uint8_t level;  ///< 1, 2 or 3 for 500, 1500 or 3000 mA; 0 without a line.
};

struct PortEvent {
    enum class Type : uint8_t { LinesChanged, Received, ReceiveError, HardReset };

    Type type;
    Attachment attachment;  ///< For `LinesChanged`.
    uint8_t ordered_set;    ///< For `Received`, as is `message`.
    Message message;
};

/// For one thread. The interrupt reports to `events`, and drops what finds no room there.
class Port : daxo::Pinned {
public:
    explicit Port(daxo::Queue<PortEvent>& events) : events_(events) {}

    /// Once. Takes up to 100 ms, and returns what is plugged in.
    Attachment start();

    /// A change on the lines is reported once; the next only after this call. That keeps a
    /// bouncing plug, and the messages on the same wire, from flooding the thread.
    void watch_lines();

    /// Begins a new conversation on the line.
    void connect(uint8_t line);
    void disconnect();

    void send(Control type) { send(static_cast<uint8_t>(type), {}); }
    void send(Data type, std::span<const uint32_t> objects) {
        send(static_cast<uint8_t>(type), objects);
    }
    void send_hard_reset();

    /// The source has acknowledged the last message.
    void advance_message_id() { ++message_id_; }

    /// The source's, which is also the one that this side speaks.
    uint8_t revision() const { return revision_; }

private:
    void set_up_controller();
    void set_up_dma();
    void send(uint8_t type, std::span<const uint32_t> objects);
    void transmit(const Message& message);
    void arm_receiver();

    void on_interrupt();
    void on_lines_event(uint32_t status);
    void on_message_end(uint32_t status);

    daxo::Queue<PortEvent>& events_;
    DmaChannel rx_dma_{};
    DmaChannel tx_dma_{};
    daxo::Semaphore tx_idle_{1, 1};
    uint8_t message_id_ = 0;
    std::atomic<uint8_t> revision_ = kRevision30;

    // The interrupt's own, or shared with it in critical sections.
    uint32_t reported_lines_ = 0;
    uint8_t rx_ordered_set_ = 0;
    uint8_t rx_buffer_[32]{};
    Message tx_message_{};
};

}  // namespace pd
