/*
 * Answers the SD host's commands as an eMMC or SD card would, and moves blocks between the bus and
 * the card's memory. A command goes first through the rules common to several states, then to the
 * identification or the transfer commands, which set up the session and answer through
 * status_then. The host then calls read_block or write_block, which follow the state, the next
 * block and any outgoing register that the command left in the session. An empty response means
 * that the card stays silent.
 */
#include "sim/board/card.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "sim/fail.h"

namespace sim {
namespace {

constexpr char kName[] = "card";
constexpr uint32_t kBlockSize = CardMemory::kBlockSize;
constexpr uint32_t kOldSdBlocks = (1 << 30) / kBlockSize;
constexpr uint32_t kRelativeAddress = 0x5A01;

constexpr uint32_t kIdentificationHz = 400'000;
constexpr uint32_t kDefaultSpeedHz = 26'000'000;
constexpr uint32_t kHighSpeedHz = 52'000'000;

enum Command : unsigned {
    GoIdle = 0,
    SendOpCond = 1,
    AllSendCid = 2,
    RelativeAddress = 3,
    SwitchOrSetBusWidth = 6,
    Select = 7,
    SendExtCsdOrIfCond = 8,
    SendCsd = 9,
    StopTransmission = 12,
    SendStatus = 13,
    SetBlockLength = 16,
    ReadBlock = 17,
    ReadBlocks = 18,
    WriteBlock = 24,
    WriteBlocks = 25,
    SdSendOpCond = 41,
    SendScr = 51,
    AppCommand = 55,
};

// The status word.
constexpr uint32_t kAppCommandNext = bit(5);
constexpr uint32_t kSwitchError = bit(7);
constexpr uint32_t kReadyForData = bit(8);
constexpr Field kState{9, 4};
constexpr uint32_t kBlockLengthError = bit(29);
constexpr uint32_t kMisaligned = bit(30);
constexpr uint32_t kOutOfRange = bit(31);

// The operating conditions.
constexpr uint32_t kVoltages = 0x00FF8000;
constexpr uint32_t kHighCapacity = bit(30);
constexpr uint32_t kPoweredUp = bit(31);

enum ExtCsd : unsigned {
    BusWidth = 183,
    HsTiming = 185,
    PowerClass = 187,
    DeviceType = 196,
    SectorCount = 212,
    PowerClassDdr = 238,
};
constexpr uint8_t kDdrPowerClass = 2;

/// Sets the bits of a 128-bit register from bit `low` up.
void put(SdBusDevice::Response& words, unsigned low, uint64_t value) {
    // Word 0 holds the highest bits, so bit 126 is bit 30 of word 0. Bits are only ever set, so
    // the target field must still be zero.
    for (; value != 0; value >>= 1, ++low) words.at(3 - low / 32) |= (value & 1) << low % 32;
}

}  // namespace

Card::Card(Machine& machine, Sdmmc& host) : memory(machine) {
    host.attach(*this);
    // Bus state is lost with the power, while the kind, the fault and the power-up setting stay.
    machine.power_lost.listen([this] { session_ = {}; });
}

void Card::set_kind(Kind kind) {
    kind_ = kind;
    session_ = {};
}

Card::Response Card::command(unsigned index, uint32_t argument, const SdBusMode& mode) {
    // Signalled before the fault is looked at, so listeners also see the commands that a silent
    // card ignores.
    commanded(index, argument);
    if (fault == Fault::Silent) return {};
    if (index == GoIdle) {
        session_ = {};
        return {};
    }
    // No timer ends the programming state: the first command after the memory has finished does. A
    // mode switch writes nothing to memory, so the next command already finds the card in the
    // transfer state, unless the fault keeps it busy.
    if (session_.state == State::Programming && !memory.busy() && fault != Fault::StaysBusy) {
        session_.state = State::Transfer;
    }
    check_clock(mode);

    // The application prefix holds for one command, whichever that is, so it is cleared before the
    // command is examined.
    const bool app = std::exchange(session_.app_command, false);
    // The upper half of the argument carries the address. It is 0 until the card has chosen one,
    // so an application prefix with argument 0 reaches an idle SD card.
    const bool addressed = argument >> 16 == session_.address;
    if (index == AppCommand) {
        if (emmc() || !addressed) return {};
        session_.app_command = true;
        return status_then(session_.state);
    }
    if (index == SendStatus && !app) {
        // Relies on the order of the states: those before standby have no address to be asked by.
        if (session_.state < State::Standby || !addressed) return {};
        return status_then(session_.state);
    }
    if (index == StopTransmission) {
        if (session_.state == State::Sending) return status_then(State::Transfer);
        // A stopped write goes on programming, since the memory may still hold blocks to be
        // written; a stopped read can take the next command at once.
        if (session_.state == State::Receiving) return status_then(State::Programming);
        return {};
    }
    if (session_.state == State::Transfer) return transfer_command(index, argument, app);
    return identification_command(index, argument, app);
}

void Card::check_clock(const SdBusMode& mode) const {
    // An idle card may have been swapped in under a running bus, and SD speeds are not modelled.
    if (session_.state == State::Idle) return;
    const bool identified = session_.state >= State::Standby;
    if (identified && !emmc()) return;

    // An eMMC that has its address may run at 26 MHz, or at 52 MHz once switched to high speed;
    // before that, either kind is held to 400 kHz.
    const uint32_t selected_hz = session_.high_speed ? kHighSpeedHz : kDefaultSpeedHz;
    const uint32_t limit_hz = identified ? selected_hz : kIdentificationHz;
    if (mode.clock_hz > limit_hz) fail(kName, "clocked at %u Hz of %u", mode.clock_hz, limit_hz);
}

Card::Response Card::identification_command(unsigned index, uint32_t argument, bool app) {
    const bool addressed = argument >> 16 == session_.address;
    switch (session_.state) {
    case State::Idle:
        // Echoes the voltage and check pattern, so 0x1AA returns 0x1AA. A version 1 card stays
        // silent here, by which a host tells the two apart.
        if (index == SendExtCsdOrIfCond && kind_ == Kind::Sd) return {argument & 0xFFF};
        if (emmc() ? index == SendOpCond : app && index == SdSendOpCond) {
            return power_up(argument);
        }
        return {};
    case State::Ready:
        if (index != AllSendCid) return {};
        session_.state = State::Identified;
        return cid();
    case State::Identified:
        // This board's eMMC, too, chooses its own address.
        if (index != RelativeAddress) return {};
        session_.address = kRelativeAddress;
        // The address fills the upper half and the status the lower. The status names the state
        // before the change, so the answer is 0x5A010500.
        return {kRelativeAddress << 16 | status_then(State::Standby)[0]};
    case State::Standby:
        if (index == SendCsd && addressed) return csd();
        if (index == Select && addressed) return status_then(State::Transfer);
        return {};
    default: return {};
    }
}

Card::Response Card::power_up(uint32_t conditions) {
    const uint32_t capacity = byte_addressed() ? 0 : kHighCapacity;
    // The host must offer a supported voltage and, to a card addressed in blocks, also announce
    // that it handles high capacity.
    const bool suits = (conditions & kVoltages) && (conditions & capacity) == capacity;
    // Unsuitable requests are not counted. With the default of 3, two suitable polls are answered
    // with the voltages alone and the third reports the card powered up.
    if (!suits || polls_until_powered_up == 0 ||
        ++session_.power_up_polls < polls_until_powered_up) {
        return {kVoltages};
    }
    session_.state = State::Ready;
    return {kVoltages | capacity | kPoweredUp};
}

Card::Response Card::transfer_command(unsigned index, uint32_t argument, bool app) {
    switch (index) {
    case SwitchOrSetBusWidth:
        if (emmc()) return switch_mode(argument);
        if (!app) return {};
        session_.data_lines = argument == 2 ? 4 : 1;
        return status_then(State::Transfer);
    case SendExtCsdOrIfCond: return emmc() ? start_register(ext_csd()) : Response{};
    // Gets here only after an application prefix, as command() has already answered the plain
    // form.
    case SendStatus:  // The SD status, of a card without UHS.
        return start_register(std::vector<uint8_t>(64));
    case SendScr:  // Lists the widths of 1 and 4 bits.
        return app ? start_register({0x02, 0x05, 0, 0, 0, 0, 0, 0}) : Response{};
    case SetBlockLength:
        if (session_.ddr) return {};
        session_.block_length = argument;
        return status_then(State::Transfer);
    case ReadBlock:
    case ReadBlocks: return start_blocks(State::Sending, argument, index == ReadBlocks);
    case WriteBlock:
    case WriteBlocks: return start_blocks(State::Receiving, argument, index == WriteBlocks);
    default: return {};
    }
}

Card::Response Card::switch_mode(uint32_t argument) {
    // The response is made before the request is judged, so a refused switch shows its error in
    // the next status, not in this one.
    const Response response = status_then(State::Programming);
    // For example, 0x03B90100 writes value 1 to byte 185, HsTiming. Other access modes leave index
    // 0, which matches no case and ends as a switch error.
    const bool writes_byte = argument >> 24 == 3;
    const unsigned index = writes_byte ? argument >> 16 & 0xFF : 0;
    const uint8_t value = argument >> 8;
    // Makes the order of switches matter: power class 2 or more and high speed must both be set
    // before bus width 5 is accepted.
    const bool ddr_allowed =
        (speed_modes & 0b100) && session_.high_speed && session_.power_class >= kDdrPowerClass;

    if (index == PowerClass) {
        session_.power_class = value;
    } else if (index == HsTiming && (value == 0 || (value == 1 && (speed_modes & 0b110)))) {
        session_.high_speed = value;
    } else if (index == BusWidth && (value <= 1 || (value == 5 && ddr_allowed))) {
        session_.data_lines = value == 0 ? 1 : 4;
        session_.ddr = value == 5;
    } else {
        session_.errors |= kSwitchError;
    }
    return response;
}

Card::Response Card::start_blocks(State state, uint32_t argument, bool multiple) {
    const bool in_bytes = byte_addressed();
    session_.next_block = in_bytes ? argument / kBlockSize : argument;
    session_.multiple_blocks = multiple;
    // A register left from an earlier command would otherwise be sent, or checked for size, in
    // place of the blocks.
    session_.outgoing_register.clear();

    // The errors gather here and status_then reports and clears them. With an error the card stays
    // in the transfer state, so no block moves. On a byte-addressed card, argument 0x400 is block
    // 2, while 0x401 is misaligned.
    if (in_bytes && argument % kBlockSize) session_.errors |= kMisaligned;
    if (session_.block_length != kBlockSize) session_.errors |= kBlockLengthError;
    if (session_.next_block >= block_count()) session_.errors |= kOutOfRange;
    return status_then(session_.errors ? State::Transfer : state);
}

Card::Response Card::start_register(std::vector<uint8_t> bytes) {
    session_.outgoing_register = std::move(bytes);
    return status_then(State::Sending);
}

/// The status tells the state in which the command found the card.
Card::Response Card::status_then(State next) {
    // For example, a card that is ready in the transfer state, without errors, answers 0x900:
    // state 4 from bit 9 up, and the ready bit.
    const State state = std::exchange(session_.state, next);
    return {std::exchange(session_.errors, 0) | kState(static_cast<uint32_t>(state)) |
            (state == State::Programming ? 0 : kReadyForData) |
            (session_.app_command ? kAppCommandNext : 0)};
}

Card::Data Card::check_block(size_t size, const SdBusMode& mode, Fault damaging) {
    const std::vector<uint8_t>& outgoing = session_.outgoing_register;
    // A host whose block size, bus width or data rate differs from the card's gets a CRC error, as
    // it would sample the lines wrongly.
    const bool understood = size == (outgoing.empty() ? kBlockSize : outgoing.size()) &&
                            mode.data_lines == session_.data_lines && mode.ddr == session_.ddr;
    if (!understood) return Data::BadCrc;
    // Registers get through whatever the fault, and do not use up blocks_before_fault.
    if (!outgoing.empty()) return Data::Moved;

    if (fault == Fault::Silent || session_.next_block >= block_count()) return Data::NotYet;
    if (fault != damaging && fault != Fault::Stall) return Data::Moved;
    // With a count of 2, two blocks pass and the third fails. The count then stays at 0, so later
    // blocks fail too until the fault or the count is changed.
    if (blocks_before_fault == 0) return fault == Fault::Stall ? Data::NotYet : Data::BadCrc;
    --blocks_before_fault;
    return Data::Moved;
}

Card::Data Card::read_block(std::span<uint8_t> block, const SdBusMode& mode) {
    // Reads wait for programming to end, because memory.read takes its bytes from the image, where
    // waiting blocks have yet to arrive.
    if (session_.state != State::Sending || memory.busy()) return Data::NotYet;
    const Data result = check_block(block.size(), mode, Fault::ReadCrc);
    if (result == Data::NotYet) return result;

    const bool is_register = !session_.outgoing_register.empty();
    if (result == Data::Moved && is_register) {
        std::ranges::copy(session_.outgoing_register, block.begin());
    } else if (result == Data::Moved) {
        memory.read(session_.next_block++, block);
    }
    // A register or single block ends the transfer even when it was damaged. A read of several
    // goes on until the stop command, and a damaged block does not advance next_block.
    if (is_register || !session_.multiple_blocks) session_.state = State::Transfer;
    return result;
}

Card::Data Card::write_block(std::span<const uint8_t> block, const SdBusMode& mode) {
    if (session_.state != State::Receiving) return Data::NotYet;
    const Data result = check_block(block.size(), mode, Fault::WriteCrc);
    if (result == Data::NotYet) return result;

    // A damaged block is neither written nor counted, so next_block still names it.
    if (result == Data::Moved) memory.program(session_.next_block++, block);
    if (!session_.multiple_blocks) session_.state = State::Programming;
    return result;
}

uint32_t Card::block_count() {
    return std::min(memory.block_count(), byte_addressed() ? kOldSdBlocks : UINT32_MAX);
}

Card::Response Card::cid() const {
    Response words(4);
    put(words, 120, 0x7A);  // The manufacturer.
    unsigned low = 120;
    // The first letter lands at bit 112 and the seventh at bit 64, just above the revision.
    for (const char letter : std::string_view(emmc() ? "ZPSIMMC" : "ZPSIMSD")) {
        put(words, low -= 8, letter);  // Two for the OEM, five for the product.
    }
    put(words, 56, 0x12);        // The revision.
    put(words, 24, 0x00C0FFEE);  // The serial number.
    put(words, 12, 25);          // The year,
    put(words, 8, 6);            // and the month.
    return words;
}

Card::Response Card::csd() {
    constexpr unsigned kReadBlockLengthBit = 80;
    Response words(4);
    put(words, kReadBlockLengthBit, 9);
    if (kind_ == Kind::Sd) {
        put(words, 126, 1);                        // The second layout.
        // Counts units of 1024 blocks, less one: 16,777,216 blocks, or 8 GiB, give 16383.
        put(words, 48, block_count() / 1024 - 1);  // C_SIZE
    } else {
        // An eMMC's true size is in its extended CSD.
        put(words, 62, std::min(block_count(), kOldSdBlocks) / 512 - 1);  // C_SIZE
        // The multiplier code 7 means 2 to the power of 9, so C_SIZE counts units of 512 blocks.
        // One GiB gives 4095, the most that its 12 bits hold, hence the limit above.
        put(words, 47, 7);                                                // C_SIZE_MULT, for 512
    }
    return words;
}

std::vector<uint8_t> Card::ext_csd() {
    std::vector<uint8_t> bytes(kBlockSize);
    // Speed and power class come from the session, so a host can read back what its switches have
    // set.
    bytes[HsTiming] = session_.high_speed;
    bytes[PowerClass] = session_.power_class;
    bytes[DeviceType] = speed_modes;
    bytes[PowerClassDdr] = kDdrPowerClass;
    // A small one counts its sectors in the CSD alone.
    const uint32_t sectors = byte_addressed() ? 0 : block_count();
    memcpy(&bytes[SectorCount], &sectors, sizeof(sectors));
    return bytes;
}

}  // namespace sim
