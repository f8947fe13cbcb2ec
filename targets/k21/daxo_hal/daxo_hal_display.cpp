#include "targets/k21/daxo_hal/daxo_hal_display.h"

#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"

namespace {

constexpr const GpioPin* kLine = &gpio_front_display_power_en;

}  // namespace

void daxo_hal_display_power_pin_init() {
    daxo_hal_gpio_init(kLine, GpioModeInterruptRiseFall, GpioPullUp, GpioSpeedLow);

    // By hand, since an output mode of `daxo_hal_gpio_init` would disarm the interrupt again.
    daxo::CriticalSection critical;
    kLine->port->OTYPER.set(kLine->pin);
    kLine->port->MODER.write_field(gpio_field(daxo_hal_gpio_get_pin_num(kLine)), GPIO_MODER_OUTPUT);
}

void daxo_hal_display_power_enable() {
    daxo_hal_gpio_write(kLine, true);
}

void daxo_hal_display_power_disable() {
    daxo_hal_gpio_write(kLine, false);
}

bool daxo_hal_display_power_pin_read() {
    return daxo_hal_gpio_read(kLine);
}

void daxo_hal_display_power_pin_attach_callback(GpioExtiCallback cb, void* ctx) {
    daxo_hal_gpio_add_int_callback(kLine, cb, ctx);
}

void daxo_hal_display_power_pin_interrupt_enable() {
    daxo_hal_gpio_enable_int_callback(kLine);
}

void daxo_hal_display_power_pin_interrupt_disable() {
    daxo_hal_gpio_disable_int_callback(kLine);
}
