/*
 * Puts the co-processor together with its channel models, which share one link. Members are built
 * in the order of their declaration, and many take an earlier one by reference: the channels need
 * `link`, which is part of `processor`, the firmware needs `info`, and the bootloader needs the
 * firmware. Moving a member up past one that it uses would hand it an object that doesn't exist
 * yet.
 */
#pragma once

#include "sim/radio/backup.h"
#include "sim/radio/ble.h"
#include "sim/radio/bootloader.h"
#include "sim/radio/coprocessor.h"
#include "sim/radio/debug.h"
#include "sim/radio/firmware.h"
#include "sim/radio/info.h"
#include "sim/radio/input.h"
#include "sim/radio/key_store.h"
#include "sim/radio/matter.h"
#include "sim/radio/shell.h"
#include "sim/radio/status_lights.h"
#include "sim/radio/wifi.h"

namespace sim {

/// The radio co-processor and the channels that it serves (sim/radio/channel.h).
struct Radio {
    Radio(Machine& machine, Chip& chip, WifiNetwork& wifi_network)
        : machine(machine), chip(chip), wifi_network(wifi_network) {
        // The listener keeps `this`, so a Radio must stay where it was built.
        processor.loader.listen([this](bool on) { on ? bootloader.start() : bootloader.stop(); });
    }

    Machine& machine;
    Chip& chip;
    WifiNetwork& wifi_network;

    Coprocessor processor{machine, chip};
    RadioLink& link = processor.link;

    InputChannel input{link};
    WifiControlChannel wifi{link, wifi_network};
    WifiDataChannel wifi_data{link, wifi_network};
    BleChannel ble{link};
    MatterChannel matter{link};
    InfoChannel info{link};
    RadioFirmware firmware{machine, info};
    Bootloader bootloader{machine.clock, chip.usart2, firmware};
    ShellChannel shell{link};
    StatusLightsChannel status_lights{link};
    DebugChannel debug{link};
    BackupChannel backup{link};
    KeyStoreChannel key_store{link};
};

}  // namespace sim
