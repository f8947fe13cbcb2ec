// SPI bus 1 and its one device, the back display.
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"
#include "targets/k21/daxo_hal/daxo_hal_spi.h"

namespace {

/// Mode 3 at half the 160 MHz bus clock. That rate has not been tried on a panel; each step up of
/// the prescaler halves it, and doubles the 0.7 ms that a frame keeps the processor.
constexpr DaxoHalSpiBusCfg daxo_hal_spi_preset_back_display = {
    .mode = SPI_CFG2_MASTER,
    .transfer_dir = SPI_CFG2_COMM(SPI_COMM_TX),
    .data_width = SPI_CFG1_DSIZE(8 - 1),
    .clk_polarity = SPI_CFG2_CPOL,
    .clk_phase = SPI_CFG2_CPHA,
    .nss_mode = SPI_CFG2_SSM,
    .baud_prescaller = SPI_CFG1_MBR(0),
    .bit_order = 0,
    .crc_mode = 0,
    .crc_poly = 7,
};

DaxoMutex* daxo_hal_spi_bus_1_mutex;

void daxo_hal_spi_bus_1_event_callback(DaxoHalSpiBus* bus, DaxoHalSpiBusEvent event) {
    switch (event) {
    case DaxoHalSpiBusEventInit:
        daxo_hal_spi_bus_1_mutex = daxo_mutex_alloc(DaxoMutexTypeNormal);
        bus->current_handle = nullptr;
        break;
    case DaxoHalSpiBusEventDeinit: daxo_mutex_free(daxo_hal_spi_bus_1_mutex); break;
    case DaxoHalSpiBusEventLock:
        daxo_check(daxo_mutex_acquire(daxo_hal_spi_bus_1_mutex, DaxoWaitForever) == DaxoStatusOk);
        break;
    case DaxoHalSpiBusEventUnlock:
        daxo_check(daxo_mutex_release(daxo_hal_spi_bus_1_mutex) == DaxoStatusOk);
        break;
    case DaxoHalSpiBusEventActivate: daxo_hal_bus_enable(DaxoHalBusSPI1); break;
    case DaxoHalSpiBusEventDeactivate: daxo_hal_bus_disable(DaxoHalBusSPI1); break;
    }
}

void daxo_hal_spi_bus_1_handle_event_callback(DaxoHalSpiBusHandle* handle,
                                              DaxoHalSpiBusHandleEvent event,
                                              const DaxoHalSpiBusCfg& preset) {
    const SpiPort spi = handle->bus->spi;
    switch (event) {
    case DaxoHalSpiBusHandleEventInit:
        daxo_hal_gpio_write(handle->cs, true);
        daxo_hal_gpio_init(handle->cs, GpioModeOutputPushPull, GpioPullUp, GpioSpeedMedium);
        for (const GpioPin* pin : {handle->mosi, handle->sck}) {
            daxo_hal_gpio_init_ex(pin, GpioModeAltFunctionPushPull, GpioPullNo, GpioSpeedMedium,
                                  GpioAltFn5SPI1);
        }
        break;
    case DaxoHalSpiBusHandleEventDeinit:
        daxo_hal_gpio_write(handle->cs, true);
        daxo_hal_gpio_init(handle->cs, GpioModeAnalog, GpioPullUp, GpioSpeedLow);
        break;
    case DaxoHalSpiBusHandleEventActivate:
        daxo_hal_spi_bus_set_config(spi, &preset);
        spi->CR1.set(SPI_CR1_SPE);
        if (preset.mode == SPI_CFG2_MASTER) spi->CR1.set(SPI_CR1_CSTART);
        daxo_hal_gpio_write(handle->cs, false);
        break;
    case DaxoHalSpiBusHandleEventDeactivate:
        daxo_hal_gpio_write(handle->cs, true);
        spi->CR1.clear(SPI_CR1_SPE);
        break;
    }
}

void daxo_hal_spi_bus_handle_back_display_event_callback(DaxoHalSpiBusHandle* handle,
                                                         DaxoHalSpiBusHandleEvent event) {
    daxo_hal_spi_bus_1_handle_event_callback(handle, event, daxo_hal_spi_preset_back_display);
}

}  // namespace

constinit DaxoHalSpiBus daxo_hal_spi_bus_1 = {SPI1, daxo_hal_spi_bus_1_event_callback, nullptr};

constinit DaxoHalSpiBusHandle daxo_hal_spi_bus_handle_back_display = {
    .bus = &daxo_hal_spi_bus_1,
    .callback = daxo_hal_spi_bus_handle_back_display_event_callback,
    .miso = nullptr,
    .mosi = &gpio_back_display_spi_sdin,
    .sck = &gpio_back_display_spi_sclk,
    .cs = &gpio_back_display_cs,
};

void daxo_hal_spi_config_init_early() {
    daxo_hal_spi_bus_init(&daxo_hal_spi_bus_1);
    daxo_hal_spi_bus_handle_init(&daxo_hal_spi_bus_handle_back_display);
}

void daxo_hal_spi_config_init() {
    DAXO_LOG_I("DaxoHalSpiConfig", "Init OK");
}
