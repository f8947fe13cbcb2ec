/// QEMU's mps2-an505, in place of the parts of the hardware layer that need the real chip.
#pragma once

#include <string_view>

namespace board {

/// Starts the tick, the cycle counter and the fault exceptions.
void init();

/// To QEMU's console.
void print(std::string_view text);

[[noreturn]] void reset();
[[noreturn]] void exit(bool success);

}  // namespace board
