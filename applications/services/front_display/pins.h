#pragma once

#include <span>

#include "targets/k21/daxo_hal/daxo_hal_gpio.h"

namespace front_display {

struct PinFunction {
    const GpioPin* pin;
    GpioAltFn function;
};

inline void claim_pins(std::span<const PinFunction> pins) {
    for (const auto& [pin, function] : pins) {
        daxo_hal_gpio_init_ex(pin, GpioModeAltFunctionPushPull, GpioPullNo, GpioSpeedMedium,
                              function);
    }
}

/// Held low, so that they do not feed the matrix while its supply is off.
inline void release_pins(std::span<const PinFunction> pins) {
    for (const PinFunction& row : pins) {
        daxo_hal_gpio_init(row.pin, GpioModeInput, GpioPullDown, GpioSpeedLow);
    }
}

}  // namespace front_display
