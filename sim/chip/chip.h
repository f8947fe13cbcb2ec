#pragma once

#include "sim/machine.h"

namespace sim {

/// The microcontroller's peripherals.
struct Chip {
    Machine& machine;
};

}  // namespace sim
