/// The serial format of the matrix's three LED drivers.
///
/// They form one shift register of nine 16-bit words. A byte on the wire is four clocks, each a
/// pair of bits: latch enable, then data. A command is a number of clocks with latch enable high.
#pragma once

#include <array>
#include <span>

#include "applications/services/front_display/front_display.h"

enum LedDriverCommand : uint8_t {
    LedDriverCmdNone,
    LedDriverCmdDataLatch,
    LedDriverCmdWriteCfg5Dbg,
    LedDriverCmdVsync,
    LedDriverCmdWriteCfg1,
    LedDriverCmdReadCfg1,
    LedDriverCmdWriteCfg2,
    LedDriverCmdReadCfg2,
    LedDriverCmdWriteCfg3,
    LedDriverCmdReadCfg3,
    LedDriverCmdWriteCfg4,
    LedDriverCmdReadCfg4,
    LedDriverCmdEnOp,
    LedDriverCmdDisOp,
    LedDriverCmdPreactive,
    LedDriverCmdMbist,
};

namespace front_display {

inline constexpr uint8_t kMaxBrightness = 100;
inline constexpr size_t kChipCount = 3;
inline constexpr size_t kColourCount = 3;
inline constexpr size_t kScanLineCount = kFrontDisplayWidth / kChipCount;
/// A frame can be encoded a group of pixels at a time: four pixels of a row that follow each
/// other, the first at a multiple of four.
inline constexpr size_t kGroupPixels = 4;
inline constexpr size_t kRowGroups = kFrontDisplayWidth / kGroupPixels;
static_assert(kScanLineCount % kGroupPixels == 0, "a group lies in one chip's part of its row");

/// `LedDriverCmdVsync` needs no data, so it fits one byte.
inline constexpr uint8_t kVsyncByte = 0b10'10'10'00;

/// The four bytes that carry one 16-bit word, in memory order.
using WireWord = uint32_t;

using Frame = std::array<uint8_t, kFrontDisplayFrameSize>;
using WireFrame = std::array<WireWord, kFrontDisplayFrameSize>;
using WireRegisterWrite = std::array<WireWord, 1 + kChipCount * kColourCount>;

/// A register of each chip: the words for red, green and blue.
struct RegisterWrite {
    LedDriverCommand command;
    std::array<uint16_t, kColourCount> words;
};

void encode_register_write(const RegisterWrite& write, WireRegisterWrite& wire);

class Encoder {
public:
    /// Rebuilds the gamma table. `percent` is at most `kMaxBrightness`.
    void set_brightness(uint8_t percent);

    void encode(const Frame& frame, WireFrame& wire) const;

    /// As `encode`, but only the words of the groups that `groups` names, a word for each row
    /// from the top: bit i the pixels from 4i on.
    void encode_groups(const Frame& frame, std::span<const uint32_t, kFrontDisplayHeight> groups,
                       WireFrame& wire) const;

    /// As `encode` of an all-black frame, without one in flash.
    void encode_black(WireFrame& wire) const;

private:
    /// For each value of a colour, its pulse width, ready for the wire.
    std::array<WireWord, 256> gamma_lut_{};
};

}  // namespace front_display
