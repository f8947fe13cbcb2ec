/*
 * Runs commands and data transfers against a card in simulated bus time. A write to CMD starts the
 * command timer; when it ends, finish_command() asks the card, stores the response and may start
 * the data phase, in which block_timer_ moves one block at a time. Data goes straight to or from
 * memory by DMA, or on reads through the FIFO, in which case the transfer ends only once software
 * has emptied it. Each outcome becomes a flag through raise(), which also drives the interrupt
 * line.
 */
#include "sim/chip/sdmmc.h"

#include <algorithm>
#include <cstring>

#include "sim/chip/memory.h"
#include "sim/fail.h"
#include "targets/k21/chip/irq.h"

#define REG(name) offsetof(SdmmcRegisters, name)

namespace sim {
namespace {

constexpr unsigned kPinFunction = 12;
constexpr unsigned kCommandClocks = 48 + 8;
constexpr unsigned kShortResponseClocks = 48;
constexpr unsigned kLongResponseClocks = 136;
constexpr unsigned kBlockFramingClocks = 16 + 2 + 8;  // CRC, start and end bit, and the gap.

/// How often a card that keeps the controller waiting is asked again.
constexpr Time kRetryPeriod = 1ms;

}  // namespace

Sdmmc::Sdmmc(Machine& machine, const Rcc& rcc, Gpio& gpio)
    : RegisterFile(machine.bus, "SDMMC1", SDMMC1, RCC_GATE_SDMMC1),
      machine_(machine),
      rcc_(rcc),
      gpio_(gpio),
      command_timer_(machine.clock, [this] { finish_command(); }),
      block_timer_(machine.clock, [this] { move_block(); }) {}

SdBusMode Sdmmc::mode() const {
    const uint32_t control = peek(REG(CLKCR));
    const uint32_t width = SDMMC_CLKCR_WIDBUS.of(control);
    return {
        .clock_hz = rcc_.pll1_p_frequency() / std::max(2 * SDMMC_CLKCR_CLKDIV.of(control), 1u),
        .data_lines = width == SDMMC_WIDTH_1 ? 1 : 4 * width,
        .ddr = (control & SDMMC_CLKCR_DDR) != 0,
    };
}

uint32_t Sdmmc::read(uint32_t offset, unsigned width) {
    if (offset == REG(STA)) return status();
    if (offset == REG(FIFO)) return pop_fifo();
    return RegisterFile::read(offset, width);
}

void Sdmmc::write(uint32_t offset, uint32_t value, unsigned width) {
    // Stored before the rest, since start_command() and raise() read the registers back. That also
    // lets a write to MASK take effect on the interrupt line at once.
    RegisterFile::write(offset, value, width);
    switch (offset) {
    case REG(CMD):
        if (value & SDMMC_CMD_CPSMEN) start_command(value);
        break;
    case REG(CLKCR):
        if (data_active_) fail(name(), "the clock changed during a transfer");
        break;
    case REG(DCTRL):
        if (value & SDMMC_DCTRL_FIFORST) fifo_.clear();
        break;
    case REG(FIFO): fail(name(), "writing through the FIFO is not modelled");
    // Writing ones clears those flags; the raise(0) below then lets the line drop.
    case REG(ICR): flags_ &= ~value; break;
    }
    raise(0);
}

void Sdmmc::reset() {
    RegisterFile::reset();
    command_timer_.stop();
    block_timer_.stop();
    data_active_ = false;
    fifo_.clear();
    flags_ = 0;
    raise(0);
}

void Sdmmc::check_ready_for_command() const {
    if (command_timer_.running()) fail(name(), "a command while another is under way");
    if (peek(REG(POWER)) != SDMMC_POWER_ON) fail(name(), "a command without power");
    if (rcc_.ccipr2(RCC_CCIPR2_SDMMCSEL) != RCC_SDMMCSEL_PLL1P || !rcc_.pll1_p_frequency()) {
        fail(name(), "a command without the kernel clock");
    }
    bool connected = gpio_.pin(GPIOD, 2).has_function(kPinFunction);
    // All six pins are needed, even for a command on a bus of one data line.
    for (unsigned pin = 8; pin <= 12; ++pin) {
        connected &= gpio_.pin(GPIOC, pin).has_function(kPinFunction);
    }
    if (!connected) fail(name(), "a command without its pins");
}

void Sdmmc::start_command(uint32_t command) {
    check_ready_for_command();
    command_ = command;
    // Comes before the check for a second transfer, because a stop command is allowed, and
    // expected, while data is moving.
    if (data_active_ && (command & SDMMC_CMD_CMDSTOP)) end_data(SDMMC_FLAG_DABORT);
    if (data_active_ && (command & SDMMC_CMD_CMDTRANS)) {
        fail(name(), "a transfer while another is under way");
    }

    const uint32_t format = SDMMC_CMD_WAITRESP.of(command);
    unsigned clocks = kCommandClocks;
    if (format != SDMMC_RESPONSE_NONE) {
        clocks += format == SDMMC_RESPONSE_LONG ? kLongResponseClocks : kShortResponseClocks;
    }
    // Without a response it takes 56 clocks, with a short one 104 and with a long one 192. At 400
    // kHz, 104 clocks are 260 microseconds.
    command_timer_.start(duration_of(clocks, mode().clock_hz));
}

void Sdmmc::finish_command() {
    const unsigned index = SDMMC_CMD_INDEX.of(command_);
    const uint32_t format = SDMMC_CMD_WAITRESP.of(command_);
    // The card sees the command only now, when its time on the bus is over, with the argument and
    // bus mode of this moment.
    const SdBusDevice::Response response = card_->command(index, peek(REG(ARG)), mode());

    // The order matters: a command that expects no response must not report a timeout for an empty
    // one.
    if (format == SDMMC_RESPONSE_NONE) return raise(SDMMC_FLAG_CMDSENT);
    if (response.empty()) return raise(SDMMC_FLAG_CTIMEOUT);
    // A response of the wrong length is reported as a CRC failure. On each of these early exits no
    // data phase starts.
    if ((response.size() > 1) != (format == SDMMC_RESPONSE_LONG)) return raise(SDMMC_FLAG_CCRCFAIL);

    // Only the plain short format reports the command's index; the others report the field with
    // all its bits set.
    word(REG(RESPCMD)) = format == SDMMC_RESPONSE_SHORT ? index : SDMMC_CMD_INDEX.mask();
    for (size_t i = 0; i < response.size(); ++i)
        word(REG(RESP) + i * sizeof(Register)) = response[i];
    if (command_ & SDMMC_CMD_CMDTRANS) start_data();
    raise(SDMMC_FLAG_CMDREND);
}

uint32_t Sdmmc::block_size() const {
    // The field is an exponent: 9 stands for 512 bytes.
    return bit(SDMMC_DCTRL_DBLOCKSIZE.of(peek(REG(DCTRL))));
}

Time Sdmmc::block_time() const {
    const SdBusMode bus = mode();
    const unsigned bits_per_clock = bus.data_lines * (bus.ddr ? 2 : 1);
    // 512 bytes on four lines at single rate take 4096 / 4 + 26 = 1050 clocks, or 21 microseconds
    // at 50 MHz.
    return duration_of(block_size() * 8 / bits_per_clock + kBlockFramingClocks, bus.clock_hz);
}

void Sdmmc::start_data() {
    const uint32_t length = peek(REG(DLEN));
    // move_block() handles whole blocks only, so a remainder would run past the requested length.
    if (length == 0 || length % block_size()) fail(name(), "%u bytes are no whole blocks", length);
    if (peek(REG(IDMABASER)) % sizeof(uint32_t)) fail(name(), "the DMA buffer is not aligned");
    data_active_ = true;
    moved_ = 0;
    // kNever means that the card is not keeping the controller waiting at present.
    data_deadline_ = kNever;
    block_timer_.start(block_time());
}

void Sdmmc::move_block() {
    const bool reading = peek(REG(DCTRL)) & SDMMC_DCTRL_DTDIR;
    const bool by_dma = peek(REG(IDMACTRL)) & SDMMC_IDMACTRL_EN;
    // A write without DMA has no source of data, so it ends as an underrun.
    if (!reading && !by_dma) return end_data(SDMMC_FLAG_TXUNDERR);

    // Stays empty with DMA, where the card works directly on the simulated memory; the insert into
    // the FIFO below then adds nothing.
    std::vector<uint32_t> words(by_dma ? 0 : block_size() / sizeof(uint32_t));
    const std::span<uint8_t> block =
        by_dma ? memory::at(name(), peek(REG(IDMABASER)) + moved_, block_size())
               : std::span(reinterpret_cast<uint8_t*>(words.data()), block_size());

    const auto result =
        reading ? card_->read_block(block, mode()) : card_->write_block(block, mode());
    if (result == SdBusDevice::Data::BadCrc) return end_data(SDMMC_FLAG_DCRCFAIL);
    if (result == SdBusDevice::Data::NotYet) {
        const Time now = machine_.clock.now();
        // Only the first refusal sets the deadline, so repeated ones cannot push it back. moved_
        // stays as it is, and the retry asks for the same block.
        if (data_deadline_ == kNever) {
            data_deadline_ = now + duration_of(peek(REG(DTIMER)), mode().clock_hz);
        }
        if (now >= data_deadline_) return end_data(SDMMC_FLAG_DTIMEOUT);
        return block_timer_.start(kRetryPeriod);
    }

    fifo_.insert(fifo_.end(), words.begin(), words.end());
    // Each block gets the full timeout of its own.
    data_deadline_ = kNever;
    moved_ += block.size();
    if (moved_ < peek(REG(DLEN))) return block_timer_.start(block_time());
    // With words still in the FIFO the transfer stays active, and pop_fifo() ends it.
    if (fifo_.empty()) end_data(SDMMC_FLAG_DATAEND);
}

void Sdmmc::end_data(uint32_t flag) {
    // Needed for an abort, which can come while the next block or a retry is still scheduled.
    block_timer_.stop();
    data_active_ = false;
    raise(flag);
}

uint32_t Sdmmc::pop_fifo() {
    if (fifo_.empty()) fail(name(), "read of an empty FIFO");
    const uint32_t word = fifo_.front();
    fifo_.pop_front();
    // An empty FIFO between two blocks is not the end: block_timer_ is still running then. It
    // stands still only after the last block.
    if (fifo_.empty() && data_active_ && !block_timer_.running()) end_data(SDMMC_FLAG_DATAEND);
    return word;
}

uint32_t Sdmmc::status() const {
    // The activity and FIFO bits are worked out at each read and are not part of flags_, so ICR
    // cannot clear them and they raise no interrupt.
    return flags_ | (command_timer_.running() ? SDMMC_FLAG_CPSMACT : 0) |
           (data_active_ ? SDMMC_FLAG_DPSMACT : 0) | (fifo_.empty() ? SDMMC_FLAG_RXFIFOE : 0) |
           (fifo_.size() >= SDMMC_HALF_FIFO_WORDS ? SDMMC_FLAG_RXFIFOHF : 0);
}

void Sdmmc::raise(uint32_t flags) {
    flags_ |= flags;
    // The line follows the flags that MASK lets through and stays up until they are cleared. A
    // call with 0 adds no flag and just works the line out again.
    machine_.core.nvic.set_line(IRQ_SDMMC1, flags_ & peek(REG(MASK)));
}

}  // namespace sim
