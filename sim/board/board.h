/*
 * Builds the simulated parts and connects each to the chip's peripherals or pins that it uses.
 */
#pragma once

#include "sim/board/amplifier.h"
#include "sim/board/card.h"
#include "sim/board/charger.h"
#include "sim/board/console.h"
#include "sim/board/led_matrix.h"
#include "sim/board/light_sensor.h"
#include "sim/board/oled.h"
#include "sim/board/pd_source.h"
#include "sim/chip/chip.h"

namespace sim {

/// The parts around the microcontroller, on its pins and buses.
struct Board {
    Machine& machine;
    Chip& chip;

    Console console{chip};
    Card card{machine, chip.sdmmc1};
    // Must stay above pd_source, whose initialiser takes it: members are constructed in the order
    // of their declaration, which is also why machine and chip come first.
    Charger charger{machine, chip.i2c1, chip.gpio.pin(GPIOC, 6)};
    PdSource pd_source{machine.clock, chip.ucpd, charger};
    LightSensor light_sensor{machine, chip.i2c1};
    LedMatrix matrix{machine, chip};
    Oled oled{machine, chip.spi1, chip.gpio};
    Amplifier amplifier{machine, chip.sai1, chip.gpio.pin(GPIOH, 3)};
};

}  // namespace sim
