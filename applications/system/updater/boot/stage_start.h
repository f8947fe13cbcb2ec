/// The last step of the hand-over.
#pragma once

#include <cstdint>
#include <span>

/// Copies `image` to the start of SRAM and continues at its reset vector. The image may lie
/// anywhere in RAM, also across its destination, and the firmware's own variables, which the copy
/// overwrites, are not used from its start on.
[[noreturn]] void boot_start_stage(std::span<const uint8_t> image);
