#include "targets/k21/daxo_hal/daxo_hal_power.h"

#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_cortex.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"

namespace {

constexpr uint32_t kRadioResetPulseMs = 20;
constexpr uint32_t kRadioBootModeHoldMs = 150;

volatile uint8_t insomnia;

}  // namespace

void daxo_hal_power_insomnia_enter() {
    daxo::CriticalSection critical;
    daxo_check(insomnia < UINT8_MAX);
    insomnia = insomnia + 1;
}

void daxo_hal_power_insomnia_exit() {
    daxo::CriticalSection critical;
    daxo_check(insomnia > 0);
    insomnia = insomnia - 1;
}

bool daxo_hal_power_sleep_available() {
    return insomnia == 0;
}

void daxo_hal_power_reset() {
    daxo_hal_cortex_system_reset();
}

void daxo_hal_power_reset_917(bool to_dfu) {
    // High before they become outputs, so that neither line glitches low.
    daxo_hal_gpio_write(&gpio_917_swo, true);
    daxo_hal_gpio_write(&gpio_917_rst, true);
    daxo_hal_gpio_init_simple(&gpio_917_swo, GpioModeOutputPushPull);
    daxo_hal_gpio_init_simple(&gpio_917_rst, GpioModeOutputPushPull);

    if (to_dfu) daxo_hal_gpio_write(&gpio_917_swo, false);
    daxo_hal_gpio_write(&gpio_917_rst, false);
    daxo_delay_ms(kRadioResetPulseMs);
    daxo_hal_gpio_write(&gpio_917_rst, true);
    // The co-processor samples its boot mode while it leaves reset.
    if (to_dfu) daxo_delay_ms(kRadioBootModeHoldMs);

    daxo_hal_gpio_init_simple(&gpio_917_swo, GpioModeAnalog);
    daxo_hal_gpio_init_simple(&gpio_917_rst, GpioModeAnalog);
}
