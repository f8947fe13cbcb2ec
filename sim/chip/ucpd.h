/// The Type-C and Power Delivery controller, as a sink, with the two CC lines that lead to a
/// source.
///
/// Messages cross whole, without their CRC. Lines are numbered 1 and 2.
#pragma once

#include "sim/chip/gpdma.h"
#include "sim/chip/rcc.h"
#include "targets/k21/chip/ucpd.h"

namespace sim {

class Ucpd : public RegisterFile<UcpdRegisters> {
public:
    Ucpd(Machine& machine, const Rcc& rcc, Gpdma& gpdma);

    /// How long a message of that size occupies the line.
    static Time time_of(size_t bytes);

    /// The source's pull-up: 0 for none, or 1, 2 or 3 for 500, 1500 or 3000 mA.
    void set_level(unsigned line, unsigned level);

    /// The line is half duplex: the source waits for this, and the chip discards what it is told
    /// to send meanwhile.
    bool idle() const { return !tx_timer_.running() && !rx_timer_.running(); }

    /// The source begins to send.
    void receive(unsigned line, std::span<const uint8_t> message, bool bad_crc = false);
    void receive_hard_reset(unsigned line);

    Signal<unsigned, std::span<const uint8_t>> transmitted;
    Signal<unsigned> hard_reset_sent;

    /// So many of the next transmissions are discarded, as if there were noise on the line.
    unsigned discards = 0;

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    unsigned selected_line() const;
    bool hears(unsigned line, uint32_t ordered_set) const;
    void configure(uint32_t value);
    void control(uint32_t value);
    void detect_levels();
    void raise(uint32_t flags);
    void start_message();
    void finish_transmitting();
    void finish_receiving();

    Nvic& nvic_;
    const Rcc& rcc_;
    DmaLine& tx_dma_;
    DmaLine& rx_dma_;
    std::array<unsigned, 2> levels_{};

    std::vector<uint8_t> outgoing_;  ///< Empty for a hard reset.
    Timer tx_timer_;

    std::vector<uint8_t> incoming_;
    unsigned incoming_line_ = 0;
    bool incoming_bad_crc_ = false;
    Timer rx_timer_;
};

}  // namespace sim
