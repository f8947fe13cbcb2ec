#pragma once

#include "sim/board/board.h"
#include "sim/chip/chip.h"
#include "sim/outside/usb_host.h"
#include "sim/radio/radio.h"
#include "sim/runner.h"
#include "sim/stage/update_stage.h"

namespace sim {

/// The whole simulated device. Each member is wired to those above it.
struct Device {
    explicit Device(const Options& options) : machine(options) {}

    Machine machine;
    Runner runner{machine, machine.options.paused ? Runner::Pace::Paused : Runner::Pace::RealTime};
    Chip chip{machine};
    Board board{machine, chip};
    WifiNetwork wifi_network{machine};
    Radio radio{machine, chip, wifi_network};
    UsbHost usb_host{machine, chip.usb, board.charger.usb};
    UpdateStage update_stage{machine, board.card.memory, radio.firmware};
};

}  // namespace sim
