#include "lib/drivers/ns4168/ns4168.h"

#include "lib/daxo/core/kernel.h"

namespace {

constexpr uint32_t kResetUs = 120;
constexpr uint32_t kPulseUs = 5;
constexpr uint32_t kStartUs = 10'000;

}  // namespace

struct NS4168 {
    const GpioPin* gpio_pin;
};

NS4168* ns4168_alloc(const GpioPin* gpio_pin) {
    return new NS4168{gpio_pin};
}

void ns4168_init(NS4168* handle) {
    daxo_hal_gpio_write(handle->gpio_pin, false);
    daxo_hal_gpio_init_simple(handle->gpio_pin, GpioModeOutputPushPull);
}

void ns4168_power_on(NS4168* handle, Ns4168Hpf hpf) {
    daxo_hal_gpio_write(handle->gpio_pin, false);
    daxo_delay_us(kResetUs);
    daxo_hal_gpio_write(handle->gpio_pin, true);
    for (unsigned edges = 1; edges < hpf; ++edges) {
        daxo_delay_us(kPulseUs);
        daxo_hal_gpio_write(handle->gpio_pin, false);
        daxo_delay_us(kPulseUs);
        daxo_hal_gpio_write(handle->gpio_pin, true);
    }
    daxo_delay_us(kStartUs);
}

void ns4168_power_off(NS4168* handle) {
    daxo_hal_gpio_write(handle->gpio_pin, false);
}
