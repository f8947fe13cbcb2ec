/*
 * Models DMA channels that move bytes between memory and a peripheral's data register. Each
 * peripheral model gets a DmaLine, and enabling a channel attaches it to the line of its request.
 * The peripheral then drives all movement through `take`, `give` or `skip`; the channel only
 * supplies the memory, counts down its block, raises flags and loads the next linked item. A
 * channel and its line point to each other, and `attach` and `stop` change both pointers together.
 */
#include "sim/chip/gpdma.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "sim/chip/memory.h"
#include "sim/fail.h"
#include "targets/k21/chip/irq.h"

namespace sim {
namespace {

constexpr uint32_t kLinkBase = offsetof(DmaChannelRegisters, CLBAR);
constexpr uint32_t kClearFlags = offsetof(DmaChannelRegisters, CFCR);
constexpr uint32_t kStatus = offsetof(DmaChannelRegisters, CSR);
constexpr uint32_t kControl = offsetof(DmaChannelRegisters, CCR);
constexpr uint32_t kTransfer1 = offsetof(DmaChannelRegisters, CTR1);
constexpr uint32_t kTransfer2 = offsetof(DmaChannelRegisters, CTR2);
constexpr uint32_t kBlock = offsetof(DmaChannelRegisters, CBR1);
constexpr uint32_t kSource = offsetof(DmaChannelRegisters, CSAR);
constexpr uint32_t kDestination = offsetof(DmaChannelRegisters, CDAR);
constexpr uint32_t kLink = offsetof(DmaChannelRegisters, CLLR);

struct ItemWord {
    uint32_t update;
    uint32_t offset;
};

// In the order in which an item's words lie in memory, which `load_item` depends on.
constexpr ItemWord kItemWords[] = {
    {DMA_CLLR_UT1, kTransfer1}, {DMA_CLLR_UT2, kTransfer2},   {DMA_CLLR_UB1, kBlock},
    {DMA_CLLR_USA, kSource},    {DMA_CLLR_UDA, kDestination}, {DMA_CLLR_ULL, kLink},
};

}  // namespace

GpdmaChannel::GpdmaChannel(Machine& machine, std::map<uint32_t, DmaLine>& lines, unsigned number)
    : RegisterFile(machine.bus, "GPDMA1", gpdma_channel(number), RCC_GATE_GPDMA1),
      nvic_(machine.core.nvic),
      lines_(lines),
      number_(number) {}

uint32_t GpdmaChannel::read(uint32_t offset, unsigned) {
    // Comes before the register is looked at, so that whatever the line's side does in response
    // already shows in the value.
    if (line_) line_->observed();
    if (offset == kStatus) return word(offset) | (available() ? 0 : DMA_CSR_IDLEF);
    return word(offset);
}

void GpdmaChannel::write(uint32_t offset, uint32_t value, unsigned) {
    if (line_) line_->observed();
    if (offset == kControl) {
        write_control(value);
    } else if (offset == kClearFlags) {
        word(kStatus) &= ~value;
    } else if (enabled()) {
        // While a channel runs, the firmware may write just its control and flag-clear registers.
        fail(name(), "channel %u: offset 0x%x written while it runs", number_, offset);
    } else {
        word(offset) = value;
    }
    // Adds no flag, but recomputes the interrupt, since the write may have cleared a flag or
    // changed an enable bit.
    raise(0);
}

void GpdmaChannel::reset() {
    // Detaches the line first, then the registers can be cleared, and `raise(0)` drops the
    // interrupt.
    stop();
    RegisterFile::reset();
    raise(0);
}

bool GpdmaChannel::enabled() const {
    return peek(kControl) & DMA_CCR_EN;
}

uint32_t GpdmaChannel::remaining() const {
    return DMA_CBR1_BNDT.of(peek(kBlock));
}

// The bytes that can move before the next point of interest. With the half-transfer interrupt
// enabled, a block of 100 offers 50, and then the other 50; with 80 remaining it offers 30.
// Without it, the whole remainder is offered.
uint32_t GpdmaChannel::available() const {
    if (!enabled() || (peek(kControl) & DMA_CCR_SUSP)) return 0;
    const bool stops_at_half = (peek(kControl) & DMA_FLAG_HT) && remaining() > block_size_ / 2;
    return remaining() - (stops_at_half ? block_size_ / 2 : 0);
}

void GpdmaChannel::write_control(uint32_t value) {
    // `stop` clears `line_`, yet the peripheral that has just lost its channel must still be told.
    DmaLine* const line_before = line_;
    const bool was_enabled = enabled();
    // Only a reset or the end of the transfer clears the enable bit.
    word(kControl) = (value & ~DMA_CCR_RESET) | (word(kControl) & DMA_CCR_EN);

    if (value & DMA_CCR_RESET) {
        if (was_enabled && !(value & DMA_CCR_SUSP)) {
            fail(name(), "channel %u reset without being suspended", number_);
        }
        stop();
    } else if (enabled()) {
        // Nothing moves between register accesses, so a suspension is complete at once.
        if (value & DMA_CCR_SUSP) raise(DMA_FLAG_SUSP);
        if (!was_enabled) {
            // An empty block with a link means that the first item in memory holds the real setup.
            if (remaining() == 0 && word(kLink) != 0) load_item();
            start_block();
        }
    }
    if (DmaLine* line = line_ ? line_ : line_before) line->changed();
}

// Runs for the first block and again for each linked one, so every item is checked as it comes
// into force.
void GpdmaChannel::start_block() {
    block_size_ = remaining();
    const uint32_t unit = bit(DMA_CTR1_SDW.of(word(kTransfer1)));
    // Size and source address must be multiples of the data width: with units of 4 bytes, a block
    // of 6 is refused with the error flag.
    if (block_size_ == 0 || block_size_ % unit != 0 || word(kSource) % unit != 0) {
        stop();
        raise(DMA_FLAG_USE);
        return;
    }
    attach();
}

void GpdmaChannel::attach() {
    const uint32_t request = DMA_CTR2_REQSEL.of(word(kTransfer2));
    const auto found = lines_.find(request);
    if (found == lines_.end() || (word(kTransfer2) & DMA_CTR2_SWREQ)) {
        fail(name(), "channel %u: nothing makes request %u", number_, request);
    }
    DmaLine& line = found->second;
    // A line serves one channel at a time, and a linked item may not move a running channel to
    // another request.
    if ((line.channel_ && line.channel_ != this) || (line_ && line_ != &line)) {
        fail(name(), "channel %u: request %u is not its own", number_, request);
    }

    const bool to_peripheral = word(kTransfer2) & DMA_CTR2_DREQ;
    const uint32_t setup = word(kTransfer1);
    const uint32_t increments = setup & (DMA_CTR1_SINC | DMA_CTR1_DINC);
    // The peripheral's address must be the line's data register and stay fixed while the memory
    // address increments, with the same width on both sides.
    if (word(to_peripheral ? kDestination : kSource) != line.data_register_ ||
        increments != (to_peripheral ? DMA_CTR1_SINC : DMA_CTR1_DINC) ||
        DMA_CTR1_SDW.of(setup) != DMA_CTR1_DDW.of(setup)) {
        fail(name(), "channel %u does not join memory to the data register of request %u", number_,
             request);
    }
    // Holds the offset of the address register on the memory side, so the firmware sees that
    // register advance.
    memory_end_ = to_peripheral ? kSource : kDestination;
    line_ = &line;
    line.channel_ = this;
}

std::span<uint8_t> GpdmaChannel::next_bytes(size_t size) {
    return memory::at(name(), word(memory_end_), size);
}

// `size` must not exceed `remaining()`, or the subtraction would borrow from the bits above the
// count.
void GpdmaChannel::advance(size_t size) {
    const bool in_first_half = remaining() > block_size_ / 2;
    word(memory_end_) += size;
    word(kBlock) -= size;
    if (in_first_half && remaining() <= block_size_ / 2) raise(DMA_FLAG_HT);
    // Has to be last, as it may stop the channel or replace its registers with those of the next
    // item.
    if (remaining() == 0) end_block();
}

void GpdmaChannel::end_block() {
    raise(DMA_FLAG_TC);
    if (word(kLink) == 0) return stop();
    // Unless the item brings a size of its own.
    word(kBlock) = block_size_;
    load_item();
    start_block();
}

void GpdmaChannel::load_item() {
    // A copy, because the item may bring a new link that overwrites the register.
    const uint32_t link = word(kLink);
    uint32_t address = (word(kLinkBase) & DMA_CLBAR_LBA) | (link & DMA_CLLR_LA);
    for (const auto [update, offset] : kItemWords) {
        // Words that are not updated take no room in the item: with only UDA and ULL set, the
        // destination is at +0 and the link at +4. Without ULL the old link stays, so the same
        // item is loaded after every block, which makes a ring.
        if (!(link & update)) continue;
        memcpy(&word(offset), memory::at(name(), address, sizeof(Register)).data(),
               sizeof(Register));
        address += sizeof(Register);
    }
}

void GpdmaChannel::stop() {
    word(kControl) &= ~(DMA_CCR_EN | DMA_CCR_SUSP);
    word(kStatus) &= ~DMA_FLAG_SUSP;
    if (line_) std::exchange(line_, nullptr)->channel_ = nullptr;
}

// The flags have the same bit positions in the status and control registers, so ANDing the two
// leaves those that are both raised and enabled.
void GpdmaChannel::raise(uint32_t flags) {
    word(kStatus) |= flags;
    nvic_.set_line(gpdma_irq(number_), word(kStatus) & word(kControl) & DMA_FLAGS_ALL);
}

size_t DmaLine::available() const {
    return channel_ ? channel_->available() : 0;
}

bool DmaLine::interrupts() const {
    // `available()` is 0 without a channel, which guards the pointer.
    return available() && (channel_->peek(kControl) & (DMA_FLAG_TC | DMA_FLAG_HT));
}

// Asks anew on each round, because `advance` may have started another block or detached the
// channel. In a ring of 64 bytes with the half-transfer interrupt on, 100 bytes move as 32, 32, 32
// and 4. The result is less than `size` if the channel ends early.
template <typename Move>
size_t DmaLine::transfer(size_t size, Move move) {
    size_t done = 0;
    while (const size_t run = std::min(size - done, available())) {
        move(channel_->next_bytes(run), done);
        channel_->advance(run);
        done += run;
    }
    return done;
}

size_t DmaLine::take(std::span<uint8_t> bytes) {
    return transfer(bytes.size(), [&](std::span<uint8_t> memory, size_t done) {
        memcpy(&bytes[done], memory.data(), memory.size());
    });
}

size_t DmaLine::give(std::span<const uint8_t> bytes) {
    return transfer(bytes.size(), [&](std::span<uint8_t> memory, size_t done) {
        memcpy(memory.data(), &bytes[done], memory.size());
    });
}

// Advances the channel as a transfer would, flags included, but copies nothing.
size_t DmaLine::skip(size_t size) {
    size_t done = 0;
    while (available() && done < size) {
        GpdmaChannel& channel = *channel_;
        const auto position = [&] {
            return std::array{channel.peek(channel.memory_end_), channel.peek(kBlock),
                              channel.peek(kLink)};
        };
        const auto before = position();
        const size_t run = std::min<size_t>(size - done, channel.remaining());
        channel.advance(run);
        // Whole turns of a ring are skipped by arithmetic. For 1000 bytes from the start of a
        // 64-byte ring, one turn is made, 14 more (896 bytes) are added at once, and the last 40
        // are advanced normally.
        done += run;
        // Back at the same place: more whole turns would change nothing.
        if (available() && position() == before) done += (size - done) / run * run;
    }
    return done;
}

Gpdma::Gpdma(Machine& machine) {
    for (unsigned number = 0; number < GPDMA_CHANNEL_COUNT; ++number) {
        channels_.emplace_back(machine, lines_, number);
    }
}

DmaLine& Gpdma::line(DmaRequest request, uint32_t data_register) {
    // A request that already has a line keeps it, with its first data register. References stay
    // valid as lines are added, because a map does not move its elements.
    return lines_.try_emplace(request, data_register).first->second;
}

}  // namespace sim
