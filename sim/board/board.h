#pragma once

#include "sim/chip/chip.h"

namespace sim {

/// The parts around the microcontroller, on its pins and buses.
struct Board {
    Machine& machine;
    Chip& chip;
};

}  // namespace sim
