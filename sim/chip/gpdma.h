/// The DMA controller. It has no pace of its own: a peripheral's model works out when a run of
/// bytes is through, and moves all of them at that moment.
///
///     void Speaker::schedule() {   // also on `dma_.changed`
///         if (dma_.available()) timer_.start(duration_of(dma_.available(), kBytesPerSecond));
///     }
///     void Speaker::on_timer() {
///         std::vector<uint8_t> samples(dma_.available());
///         dma_.take(samples);      // raises the channel's flags and interrupt, follows its link
///         schedule();
///     }
#pragma once

#include <deque>
#include <map>

#include "sim/chip/register_file.h"
#include "sim/machine.h"
#include "targets/k21/chip/gpdma.h"

namespace sim {

class DmaLine;

/// One of the controller's channels. Peripherals reach it through their `DmaLine`.
class GpdmaChannel : public RegisterFile<DmaChannelRegisters> {
public:
    GpdmaChannel(Machine& machine, std::map<uint32_t, DmaLine>& lines, unsigned number);

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    friend class DmaLine;

    bool enabled() const;
    uint32_t remaining() const;
    uint32_t available() const;

    /// The memory of the block's next `size` bytes, which must then be passed to `advance`.
    std::span<uint8_t> next_bytes(size_t size);
    void advance(size_t size);

    void write_control(uint32_t value);
    void start_block();
    void end_block();
    void load_item();
    void attach();
    void stop();
    void raise(uint32_t flags);

    Nvic& nvic_;
    std::map<uint32_t, DmaLine>& lines_;
    const unsigned number_;
    DmaLine* line_ = nullptr;
    uint32_t memory_end_ = 0;  ///< The offset of the address register that points at memory.
    uint32_t block_size_ = 0;
};

/// A peripheral's request line: its view of whichever channel serves it.
class DmaLine {
public:
    explicit DmaLine(uint32_t data_register) : data_register_(data_register) {}
    DmaLine(const DmaLine&) = delete;

    /// The bytes up to the next point at which the channel may interrupt: the block's end, or its
    /// middle if that interrupt is enabled. 0 while no channel runs for this line.
    size_t available() const;

    /// Move bytes out of memory and into it, across blocks if the channel is linked. They return
    /// how many the channel had, or had room for.
    size_t take(std::span<uint8_t> bytes);
    size_t give(std::span<const uint8_t> bytes);

    /// Takes bytes without looking at them; in a ring, in no time however many they are.
    size_t skip(size_t size);

    /// Whether the channel would interrupt at a block's middle or end. While it would not, a
    /// peripheral that runs for ever needs no timer: it can catch up when it is `observed`.
    bool interrupts() const;

    /// The firmware is about to access the running channel's registers.
    Signal<> observed;

    /// The firmware has started, suspended or stopped the channel, or set its interrupt enables.
    Signal<> changed;

private:
    friend class GpdmaChannel;

    template <typename Move>
    size_t transfer(size_t size, Move move);

    const uint32_t data_register_;
    GpdmaChannel* channel_ = nullptr;
};

class Gpdma {
public:
    explicit Gpdma(Machine& machine);

    /// For a peripheral's constructor. A channel that serves `request` must have `data_register`,
    /// an address, at one end and incrementing memory at the other.
    DmaLine& line(DmaRequest request, uint32_t data_register);

private:
    std::map<uint32_t, DmaLine> lines_;
    std::deque<GpdmaChannel> channels_;
};

}  // namespace sim
