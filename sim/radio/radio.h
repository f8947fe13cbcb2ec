#pragma once

#include "sim/radio/coprocessor.h"
#include "sim/radio/debug.h"
#include "sim/radio/info.h"
#include "sim/radio/input.h"
#include "sim/radio/shell.h"

namespace sim {

/// The radio co-processor and the channels that it serves (sim/radio/channel.h).
struct Radio {
    Machine& machine;
    Chip& chip;

    Coprocessor processor{machine, chip};
    RadioLink& link = processor.link;

    InputChannel input{link};
    InfoChannel info{link};
    ShellChannel shell{link};
    DebugChannel debug{link};
};

}  // namespace sim
