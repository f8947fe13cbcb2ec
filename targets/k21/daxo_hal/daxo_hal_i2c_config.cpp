// The board's one I2C bus, and the handle that its devices share.
#include "lib/daxo/daxo.h"
#include "targets/k21/chip/rcc.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"
#include "targets/k21/daxo_hal/daxo_hal_i2c.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"

namespace {

/// About 400 kHz from the 160 MHz kernel clock.
constexpr uint32_t kFastModeTiming = I2C_TIMINGR_PRESC(1) | I2C_TIMINGR_SCLDEL(15) |
                                     I2C_TIMINGR_SDADEL(0) | I2C_TIMINGR_SCLH(42) |
                                     I2C_TIMINGR_SCLL(137);

constexpr const GpioPin* kPins[] = {&gpio_i2c_sda, &gpio_i2c_scl};

DaxoMutex* daxo_hal_i2c_bus_1_mutex;

void daxo_hal_i2c_bus_1_event(DaxoHalI2cBus* bus, DaxoHalI2cBusEvent event) {
    switch (event) {
    case DaxoHalI2cBusEventInit:
        daxo_hal_i2c_bus_1_mutex = daxo_mutex_alloc(DaxoMutexTypeNormal);
        bus->current_handle = nullptr;
        break;
    case DaxoHalI2cBusEventDeinit: daxo_mutex_free(daxo_hal_i2c_bus_1_mutex); break;
    case DaxoHalI2cBusEventLock:
        daxo_check(daxo_mutex_acquire(daxo_hal_i2c_bus_1_mutex, DaxoWaitForever) == DaxoStatusOk);
        break;
    case DaxoHalI2cBusEventUnlock:
        daxo_check(daxo_mutex_release(daxo_hal_i2c_bus_1_mutex) == DaxoStatusOk);
        break;
    case DaxoHalI2cBusEventActivate: {
        daxo::CriticalSection critical;
        daxo_hal_bus_enable(DaxoHalBusI2C1);
        RCC->CCIPR1.write_field(RCC_CCIPR1_I2C1SEL, RCC_KERNEL_PCLK);
        break;
    }
    case DaxoHalI2cBusEventDeactivate: daxo_hal_bus_disable(DaxoHalBusI2C1); break;
    }
}

void activate(I2cPort i2c) {
    for (const GpioPin* pin : kPins) {
        daxo_hal_gpio_init_ex(pin, GpioModeAltFunctionOpenDrain, GpioPullNo, GpioSpeedLow,
                              GpioAltFn4I2C1);
    }
    i2c->CR1.write(0);
    i2c->TIMINGR.write(kFastModeTiming);
    i2c->OAR1.write(0);
    i2c->OAR2.write(0);
    i2c->CR2.write(I2C_CR2_AUTOEND);
    i2c->CR1.write(I2C_CR1_PE);
}

void deactivate(I2cPort i2c) {
    i2c->CR1.clear(I2C_CR1_PE);
    for (const GpioPin* pin : kPins) daxo_hal_gpio_write(pin, true);
    for (const GpioPin* pin : kPins) daxo_hal_gpio_init_simple(pin, GpioModeAnalog);
}

void daxo_hal_i2c_bus_handle_1_event(DaxoHalI2cBusHandle* handle, DaxoHalI2cBusHandleEvent event) {
    if (event == DaxoHalI2cBusHandleEventActivate) {
        activate(handle->bus->i2c);
    } else {
        deactivate(handle->bus->i2c);
    }
}

}  // namespace

constinit DaxoHalI2cBus daxo_hal_i2c_bus_1 = {I2C1, nullptr, daxo_hal_i2c_bus_1_event};

constinit DaxoHalI2cBusHandle daxo_hal_i2c_handle_1 = {&daxo_hal_i2c_bus_1,
                                                       daxo_hal_i2c_bus_handle_1_event};
