#pragma once

#include "sim/board/console.h"
#include "sim/chip/chip.h"

namespace sim {

/// The parts around the microcontroller, on its pins and buses.
struct Board {
    Machine& machine;
    Chip& chip;

    Console console{chip};
};

}  // namespace sim
