/// GPIO pins and their external interrupts. Callable from threads and interrupts.
#pragma once

#include <cstdint>

#include "targets/k21/chip/gpio.h"

struct GpioPin {
    GpioPort port;
    uint16_t pin;  ///< A mask with exactly one bit set.
};

enum GpioMode : unsigned {
    GpioModeInput,
    GpioModeOutputPushPull,
    GpioModeOutputOpenDrain,
    GpioModeAltFunctionPushPull,
    GpioModeAltFunctionOpenDrain,
    GpioModeAnalog,
    GpioModeInterruptRise,
    GpioModeInterruptFall,
    GpioModeInterruptRiseFall,
    GpioModeEventRise,
    GpioModeEventFall,
    GpioModeEventRiseFall,
};

enum GpioPull : unsigned { GpioPullNo, GpioPullUp, GpioPullDown };

enum GpioSpeed : unsigned { GpioSpeedLow, GpioSpeedMedium, GpioSpeedHigh, GpioSpeedVeryHigh };

enum GpioAltFn : unsigned {
    GpioAltFn2TIM5 = 2,
    GpioAltFn3SPI2 = 3,
    GpioAltFn3TIM8 = 3,
    GpioAltFn4I2C1 = 4,
    GpioAltFn5SPI1 = 5,
    GpioAltFn5SPI2 = 5,
    GpioAltFn7USART1 = 7,
    GpioAltFn7USART2 = 7,
    GpioAltFn7USART3 = 7,
    GpioAltFn7USART6 = 7,
    GpioAltFn8SDMMC1 = 8,
    GpioAltFn8UART4 = 8,
    GpioAltFn8UART5 = 8,
    GpioAltFn10OCTOSPI1 = 10,
    GpioAltFn10USB_HS = 10,
    GpioAltFn12SDMMC1 = 12,
    GpioAltFn13SAI1 = 13,
    GpioAltFnUnused = 16,
};

/// Runs in the interrupt, once for each edge.
using GpioExtiCallback = void (*)(void* context);

/// An interrupt or event mode routes the pin's line to its port and selects the edges; the
/// callback calls below unmask it. Any other mode disarms the line if it belongs to this port.
void daxo_hal_gpio_init_ex(const GpioPin* gpio, GpioMode mode, GpioPull pull, GpioSpeed speed,
                           GpioAltFn alt_fn);

/// For every mode but the two alternate-function modes.
void daxo_hal_gpio_init(const GpioPin* gpio, GpioMode mode, GpioPull pull, GpioSpeed speed);

/// Without a pull and at low speed.
void daxo_hal_gpio_init_simple(const GpioPin* gpio, GpioMode mode);

/// The index of the mask's lowest bit; 16 when it has none.
uint8_t daxo_hal_gpio_get_pin_num(const GpioPin* gpio);

inline void daxo_hal_gpio_write(const GpioPin* gpio, bool state) {
    gpio->port->BSRR.write(uint32_t{gpio->pin} << (state ? 0 : GPIO_PIN_COUNT));
}

inline bool daxo_hal_gpio_read(const GpioPin* gpio) {
    return gpio->port->IDR.any(gpio->pin);
}

/// Gives the pin's line its callback for the whole run and unmasks it. Pins of the same number
/// share a line, and a second callback stops the system.
void daxo_hal_gpio_add_int_callback(const GpioPin* gpio, GpioExtiCallback cb, void* ctx);

void daxo_hal_gpio_enable_int_callback(const GpioPin* gpio);

/// Also forgets edges that are pending.
void daxo_hal_gpio_disable_int_callback(const GpioPin* gpio);
