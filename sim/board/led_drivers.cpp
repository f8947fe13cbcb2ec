/*
 * Decodes the serial stream to a chain of chips. Data bits run through the shift registers while
 * the clocks with latch enable high are counted; when it falls, the count is the command, and it
 * acts on what the registers hold then. Widths go to the memory word by word, and signals report
 * its last word and each vsync.
 */
#include "sim/board/led_drivers.h"

#include <algorithm>
#include <utility>

#include "sim/fail.h"

namespace sim {
namespace {

constexpr char kName[] = "LED drivers";
constexpr unsigned kBitsPerChip = 48;
constexpr uint8_t kLatchEnableBits = 0b10101010;

/// By the number of clocks for which latch enable was high.
enum Command : unsigned {
    LatchData = 1,
    Vsync = 3,
    WriteRegister1 = 4,
    WriteRegister2 = 6,
    WriteRegister3 = 8,
    WriteRegister4 = 10,
    OutputsOn = 12,
    OutputsOff = 13,
    Unlock = 14,
};

}  // namespace

void LedDrivers::power_up() {
    shift_registers_ = {};
    latch_clocks_ = 0;
    unlocked_ = outputs_on_ = false;
    address_ = 0;
    configuration_ = {};
    for (Chain& words : memory_) words.fill({0xA5A5, 0x5A5A, 0xA5A5});
}

bool LedDrivers::enabled() const {
    // The line count less one is in bits 8 to 12, so 24 lines are set as 23.
    const auto scans_all_lines = [](uint16_t word) { return (word >> 8 & 31) == kLines - 1; };
    const auto has_gain = [](uint16_t word) { return (word >> 1 & 255) != 0; };
    for (unsigned chip = 0; chip < kChips; ++chip) {
        if (!std::ranges::all_of(configuration(chip, 1), scans_all_lines)) return false;
        if (!std::ranges::all_of(configuration(chip, 2), has_gain)) return false;
    }
    return outputs_on_;
}

void LedDrivers::clock_in(std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) {
        // A byte holds four clocks, the first in its top two bits. Without latch enable the four
        // data bits can go in together: 0b01000001 shifts in 1001.
        if (latch_clocks_ == 0 && !(byte & kLatchEnableBits)) {
            shift((byte >> 3 & 8) | (byte >> 2 & 4) | (byte >> 1 & 2) | (byte & 1), 4);
            continue;
        }
        for (int at = 6; at >= 0; at -= 2) {
            if (byte >> at & 2) {
                ++latch_clocks_;
            } else {
                // Runs before this clock's bit is shifted in, so the command sees only the bits up
                // to its last latch clock.
                end_command();
            }
            shift(byte >> at & 1, 1);
        }
    }
    // The end of a burst counts as latch enable falling.
    end_command();
}

void LedDrivers::shift(unsigned bits, unsigned count) {
    for (uint64_t& shift_register : shift_registers_) {
        shift_register = shift_register << count | bits;
        // What passes bit 47 enters the next chip, so the bits sent first end up farthest away.
        // Leftovers above bit 47 are ignored by chain().
        bits = shift_register >> kBitsPerChip & ((1 << count) - 1);
    }
}

LedDrivers::Chain LedDrivers::chain() const {
    Chain words;
    for (unsigned chip = 0; chip < kChips; ++chip) {
        const uint64_t bits = shift_registers_[chip];
        words[chip] = {uint16_t(bits), uint16_t(bits >> 16), uint16_t(bits >> 32)};
    }
    return words;
}

void LedDrivers::end_command() {
    const unsigned command = std::exchange(latch_clocks_, 0);
    if (command == 0) return;
    // An unlock lasts for the next command only, whichever that is.
    const bool unlocked = std::exchange(unlocked_, command == Unlock);

    switch (command) {
    case LatchData:
        memory_[address_] = chain();
        address_ = (address_ + 1) % memory_.size();
        if (address_ == 0) frame_written();
        break;
    case Vsync:
        address_ = 0;
        vsync();
        break;
    // Locked, the chips ignore these.
    case WriteRegister1:
    case WriteRegister2:
    case WriteRegister3:
    case WriteRegister4:
        // Commands 4, 6, 8 and 10 become indices 0 to 3.
        if (unlocked) configuration_[(command - WriteRegister1) / 2] = chain();
        break;
    case OutputsOn:
    case OutputsOff:
        if (unlocked) outputs_on_ = command == OutputsOn;
        break;
    case Unlock: break;
    default: fail(kName, "a command of %u clocks is not modelled", command);
    }
}

}  // namespace sim
