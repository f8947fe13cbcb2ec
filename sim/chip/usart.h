/// A serial port, with the line to whatever is at its other end: the peer.
///
///     chip.usart1.set_peer({.baud_rate = 11'250'000, .obeys_rts = true});
///     chip.usart1.transmitted.listen([this](auto bytes) { receive(bytes); });
///     chip.usart1.send(frame);
///     chip.gpio.pin(GPIOB, 4).drive(false);   // CTS: the chip may send
///
/// Bytes take the time that the baud rate gives them, but cross in runs: a DMA block, or what a
/// FIFO holds, is one clock event. CTS is looked at before each run.
#pragma once

#include "sim/chip/gpdma.h"
#include "sim/chip/gpio.h"
#include "sim/chip/rcc.h"
#include "targets/k21/chip/irq.h"
#include "targets/k21/chip/usart.h"

namespace sim {

class Usart : public RegisterFile<UsartRegisters> {
public:
    struct Peer {
        /// Bytes between ends whose rates differ arrive garbled. 0 follows the port's rate.
        uint32_t baud_rate = 0;
        /// It holds its bytes back while RTS is not asserted. Others lose what finds no room.
        bool obeys_rts = false;
    };

    /// One port's place in the chip and on the board.
    struct Wiring;
    static const Wiring kUsart1, kUsart2, kUsart3, kUart4, kUart5, kUsart6;

    Usart(Machine& machine, const Rcc& rcc, Gpio& gpio, Gpdma& gpdma, const Wiring& wiring);

    void set_peer(const Peer& peer);

    /// Bytes that have left the TX pin.
    Signal<std::span<const uint8_t>> transmitted;

    /// Puts bytes on the way to the RX pin, behind those already on it. They are the peer's, and
    /// stay when the chip is reset.
    void send(std::span<const uint8_t> bytes);

    /// How many of them have yet to arrive.
    size_t backlog() const { return incoming_.size() - arrived_; }
    void discard_backlog();

    /// The backlog has become empty.
    Signal<> drained;

    /// The next byte to arrive comes with these error flags of `ISR`.
    void disturb(uint32_t errors) { disturbance_ = errors; }

    /// The rate that the firmware has set; 0 while the port is off.
    uint32_t baud_rate() const;

    /// True when the firmware's rate is close enough to the peer's for bytes to arrive whole.
    bool rates_agree() const;

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    bool is_on(uint32_t direction) const;
    bool is_routed(const Pin* pin) const;
    uint32_t kernel_frequency() const;
    Time time_of(size_t bytes, uint32_t baud_rate) const;
    uint32_t status() const;
    void configure(uint32_t offset, uint32_t value, uint32_t only_while_off);
    void request(uint32_t value);

    /// Starts whatever can start, and sets RTS and the interrupt line.
    void update();

    void start_transmitting();
    void finish_transmitting();

    bool rts_asserted() const;
    size_t dma_room() const;
    void start_receiving();
    void finish_receiving();
    size_t receive(std::span<uint8_t> bytes);
    void measure_baud_rate(uint8_t character);

    const Wiring& wiring_;
    Nvic& nvic_;
    const Rcc& rcc_;
    Pin* const tx_pin_;
    Pin* const rx_pin_;
    Pin* const rts_pin_;
    Pin* const cts_pin_;
    DmaLine& tx_dma_;
    DmaLine& rx_dma_;
    Peer peer_;

    std::vector<uint8_t> tx_fifo_;  ///< With the shift register.
    size_t tx_run_ = 0;
    bool tx_by_dma_ = false;
    Timer tx_timer_;

    std::vector<uint8_t> incoming_;
    size_t arrived_ = 0;
    std::vector<uint8_t> rx_fifo_;
    size_t rx_run_ = 0;
    uint32_t disturbance_ = 0;
    Timer rx_timer_;
};

}  // namespace sim
