#pragma once

#include "sim/chip/chip.h"

namespace sim {

/// The terminal on the log port. It follows whatever baud rate the firmware sets.
struct Console {
    explicit Console(Chip& chip) {
        chip.usart6.transmitted.listen([&chip](std::span<const uint8_t> bytes) {
            chip.machine.console({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        });
    }
};

}  // namespace sim
