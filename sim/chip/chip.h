/*
 * Builds the chip's peripherals on one machine and wires them together by passing earlier members
 * to later ones. There is no code beyond the initializers, so the order of declaration is what
 * makes the wiring valid.
 */
#pragma once

#include "sim/chip/i2c.h"
#include "sim/chip/octospi.h"
#include "sim/chip/otg.h"
#include "sim/chip/rng.h"
#include "sim/chip/sai.h"
#include "sim/chip/scan_spi.h"
#include "sim/chip/sdmmc.h"
#include "sim/chip/spi.h"
#include "sim/chip/ucpd.h"
#include "sim/chip/usart.h"
#include "sim/chip/usb.h"
#include "sim/machine.h"
#include "targets/k21/chip/system.h"

namespace sim {

/// The microcontroller's peripherals. Each member is wired to those above it.
struct Chip {
    Machine& machine;

    // Members are constructed from top to bottom and destroyed in reverse, so a model placed below
    // those it refers to never outlives them. Moving one above its arguments would hand it
    // references to objects not yet constructed.
    Pwr pwr{machine.bus};
    Flash flash{machine};
    Rtc rtc{machine, pwr};
    Rcc rcc{machine, pwr, flash, rtc};
    RegisterFile<SyscfgRegisters> syscfg{machine.bus, "SYSCFG", SYSCFG, RCC_GATE_SYSCFG};
    RegisterFile<IcacheRegisters> icache{machine.bus, "ICACHE", ICACHE};
    RegisterFile<DbgmcuRegisters> dbgmcu{machine.bus, "DBGMCU", DBGMCU};
    Rng rng{machine, rcc};
    Gpio gpio{machine};
    Gpdma gpdma{machine};

    Usart usart1{machine, rcc, gpio, gpdma, Usart::kUsart1};
    Usart usart2{machine, rcc, gpio, gpdma, Usart::kUsart2};
    Usart usart3{machine, rcc, gpio, gpdma, Usart::kUsart3};
    Usart uart4{machine, rcc, gpio, gpdma, Usart::kUart4};
    Usart uart5{machine, rcc, gpio, gpdma, Usart::kUart5};
    Usart usart6{machine, rcc, gpio, gpdma, Usart::kUsart6};

    Octospi octospi1{machine, rcc, gpio, gpdma};
    // Declared ahead of tim8 and spi2, which both take it.
    StepTimer tim5{machine, rcc, gpio};
    BurstTimer tim8{machine, rcc, gpio, tim5};
    ScanSpi spi2{machine, gpio, gpdma, tim5};

    I2c i2c1{machine, rcc, gpio};
    Spi spi1{machine, rcc, gpio};
    Sdmmc sdmmc1{machine, rcc, gpio};
    Sai sai1{machine, rcc, gpio, gpdma};
    Otg otg{machine.bus};
    UsbController usb{machine};
    Ucpd ucpd{machine, rcc, gpdma};
};

}  // namespace sim
