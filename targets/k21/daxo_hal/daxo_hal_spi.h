/// Polled SPI transmission. Threads only.
///
/// A driver acquires its device's handle, which locks the bus, switches it on and selects the
/// device, transmits, and releases the handle. The lock is not recursive. Transmitting with a
/// handle that does not hold its bus stops the system.
#pragma once

#include "lib/daxo/lock.h"
#include "targets/k21/chip/spi.h"
#include "targets/k21/daxo_hal/daxo_hal_gpio.h"

struct DaxoHalSpiBus;
struct DaxoHalSpiBusHandle;

enum DaxoHalSpiBusEvent : unsigned {
    DaxoHalSpiBusEventInit,
    DaxoHalSpiBusEventDeinit,
    DaxoHalSpiBusEventLock,
    DaxoHalSpiBusEventUnlock,
    DaxoHalSpiBusEventActivate,
    DaxoHalSpiBusEventDeactivate,
};
using DaxoHalSpiBusEventCallback = void (*)(DaxoHalSpiBus* bus, DaxoHalSpiBusEvent event);

struct DaxoHalSpiBus {
    SpiPort spi;
    DaxoHalSpiBusEventCallback callback;
    DaxoHalSpiBusHandle* current_handle;
};

enum DaxoHalSpiBusHandleEvent : unsigned {
    DaxoHalSpiBusHandleEventInit,
    DaxoHalSpiBusHandleEventDeinit,
    DaxoHalSpiBusHandleEventActivate,
    DaxoHalSpiBusHandleEventDeactivate,
};
using DaxoHalSpiBusHandleEventCallback = void (*)(DaxoHalSpiBusHandle* handle,
                                                  DaxoHalSpiBusHandleEvent event);

/// A pin that the device lacks is null.
struct DaxoHalSpiBusHandle {
    DaxoHalSpiBus* bus;
    DaxoHalSpiBusHandleEventCallback callback;
    const GpioPin* miso;
    const GpioPin* mosi;
    const GpioPin* sck;
    const GpioPin* cs;
};

/// Each member holds its bits as they stand in their register.
struct DaxoHalSpiBusCfg {
    uint32_t mode;             ///< `SPI_CFG2_MASTER` or 0.
    uint32_t transfer_dir;     ///< `SPI_CFG2_COMM`, and `SPI_CR1_HDDIR` to send in half duplex.
    uint32_t data_width;       ///< `SPI_CFG1_DSIZE`.
    uint32_t clk_polarity;     ///< `SPI_CFG2_CPOL` or 0.
    uint32_t clk_phase;        ///< `SPI_CFG2_CPHA` or 0.
    uint32_t nss_mode;         ///< `SPI_CFG2_SSM`, `SPI_CFG2_SSOE` or 0.
    uint32_t baud_prescaller;  ///< `SPI_CFG1_MBR`.
    uint32_t bit_order;        ///< `SPI_CFG2_LSBFRST` or 0.
    uint32_t crc_mode;         ///< `SPI_CFG1_CRCEN` or 0.
    uint32_t crc_poly;
};

extern DaxoHalSpiBus daxo_hal_spi_bus_1;
extern DaxoHalSpiBusHandle daxo_hal_spi_bus_handle_back_display;

void daxo_hal_spi_config_init_early();
void daxo_hal_spi_config_init();

void daxo_hal_spi_bus_init(DaxoHalSpiBus* bus);
void daxo_hal_spi_bus_handle_init(DaxoHalSpiBusHandle* handle);

/// Waits for the bus without a time limit.
void daxo_hal_spi_acquire(DaxoHalSpiBusHandle* handle);
void daxo_hal_spi_release(DaxoHalSpiBusHandle* handle);

/// Holds a handle for a scope.
using DaxoHalSpiLock =
    daxo::Scoped<DaxoHalSpiBusHandle, daxo_hal_spi_acquire, daxo_hal_spi_release>;

/// Returns true once the last bit has left. A master is never kept waiting, so `timeout` is not
/// used. An empty buffer stops the system.
bool daxo_hal_spi_bus_tx(DaxoHalSpiBusHandle* handle, const uint8_t* buffer, size_t size,
                         uint32_t timeout);

/// Waits until the last bit has left.
void daxo_hal_spi_bus_end_txrx(DaxoHalSpiBusHandle* handle, uint32_t timeout);

/// Does nothing while `spi` is enabled.
void daxo_hal_spi_bus_set_config(SpiPort spi, const DaxoHalSpiBusCfg* bus_cfg);
