/// What the files of the serial driver share. Private to the hardware layer.
#pragma once

#include "targets/k21/chip/gpdma.h"
#include "targets/k21/chip/rcc.h"
#include "targets/k21/chip/usart.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"
#include "targets/k21/daxo_hal/daxo_hal_gpio.h"
#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"
#include "targets/k21/daxo_hal/daxo_hal_serial.h"

struct DaxoHalSerialResources {
    UsartPort periph;
    GpioAltFn alt_fn;
    const GpioPin* gpio[4];  ///< By `DaxoHalSerialPin`; null where the board has none.
    DaxoHalInterruptId irq;
    DmaRequest tx_dma_request;
    DmaRequest rx_dma_request;
    DaxoHalBus bus;
    Register RccRegisters::*clock_register;  ///< With the field that selects the kernel clock.
    Field clock_field;
};

/// Exists while its port is initialised.
struct DaxoHalSerial {
    DaxoHalSerialRxCallback rx_callback = nullptr;
    DaxoHalSerialTxCallback tx_callback = nullptr;
    void* rx_callback_context = nullptr;
    void* tx_callback_context = nullptr;
    DmaChannel dma_rx_channel{};
    DmaChannel dma_tx_channel{};
};

/// Stops the system for a null handle or an invalid id.
const DaxoHalSerialResources& serial_resources(const DaxoHalSerialHandle* handle);

/// Stops the system unless the port is initialised.
DaxoHalSerial& serial_state(const DaxoHalSerialHandle* handle);

/// Spins until the last stop bit has left the pin.
void serial_drain(const DaxoHalSerialHandle* handle);
