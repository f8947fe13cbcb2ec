/// The eMMC, or an SD card in its place: its states, commands and registers.
#pragma once

#include "sim/board/card_memory.h"
#include "sim/chip/sdmmc.h"

namespace sim {

class Card final : SdBusDevice {
public:
    enum class Kind {
        Emmc,
        Sd,       ///< Version 2, high capacity.
        OldSd,    ///< Version 1, addressed in bytes: the image's first GiB.
        OldEmmc,  ///< Of low capacity, addressed in bytes: the image's first GiB.
    };

    enum class Fault {
        None,
        Silent,     ///< Answers no command.
        ReadCrc,    ///< Blocks leave it damaged.
        WriteCrc,   ///< Blocks reach it damaged, and are not written.
        Stall,      ///< Takes commands, but moves no block.
        StaysBusy,  ///< Never reports the end of a write.
    };

    Card(Machine& machine, Sdmmc& host);

    /// The new card is idle, and has the old one's memory.
    void set_kind(Kind kind);
    Kind kind() const { return kind_; }

    /// Lasts until it is changed, also across resets.
    Fault fault = Fault::None;
    /// How many more blocks move unharmed before a CRC fault or a stall sets in.
    uint64_t blocks_before_fault = 0;

    /// The eMMC's DEVICE_TYPE: 26 MHz, 52 MHz and DDR.
    uint8_t speed_modes = 0b111;

    /// How often it must be asked for its operating conditions before it reports that it has
    /// powered up; 0 for never, as with a supply that is too weak.
    unsigned polls_until_powered_up = 3;

    CardMemory memory;

    /// Each command on the bus, with its index and argument.
    Signal<unsigned, uint32_t> commanded;

private:
    /// Numbered as in the status word.
    enum class State {
        Idle,
        Ready,
        Identified,
        Standby,
        Transfer,
        Sending,
        Receiving,
        Programming
    };

    /// All that going idle forgets.
    struct Session {
        State state = State::Idle;
        unsigned power_up_polls = 0;
        uint32_t address = 0;
        bool app_command = false;
        uint32_t errors = 0;  ///< Reported once, in the next status.
        uint32_t block_length = CardMemory::kBlockSize;
        unsigned data_lines = 1;
        bool ddr = false;
        bool high_speed = false;
        uint8_t power_class = 0;

        uint32_t next_block = 0;
        bool multiple_blocks = false;
        std::vector<uint8_t> outgoing_register;
    };

    Response command(unsigned index, uint32_t argument, const SdBusMode& mode) override;
    Data read_block(std::span<uint8_t> block, const SdBusMode& mode) override;
    Data write_block(std::span<const uint8_t> block, const SdBusMode& mode) override;

    bool emmc() const { return kind_ == Kind::Emmc || kind_ == Kind::OldEmmc; }
    bool byte_addressed() const { return kind_ == Kind::OldSd || kind_ == Kind::OldEmmc; }

    void check_clock(const SdBusMode& mode) const;
    Response identification_command(unsigned index, uint32_t argument, bool app);
    Response transfer_command(unsigned index, uint32_t argument, bool app);
    Response power_up(uint32_t conditions);
    Response switch_mode(uint32_t argument);
    Response start_blocks(State state, uint32_t argument, bool multiple);
    Response start_register(std::vector<uint8_t> bytes);
    Response status_then(State next);
    Data check_block(size_t size, const SdBusMode& mode, Fault damaging);

    uint32_t block_count();
    Response cid() const;
    Response csd();
    std::vector<uint8_t> ext_csd();

    Kind kind_ = Kind::Emmc;
    Session session_;
};

}  // namespace sim
