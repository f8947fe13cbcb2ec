#include "targets/k21/daxo_hal/daxo_hal_resources.h"

#include "targets/k21/chip/cortex.h"
#include "targets/k21/chip/irq.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"

namespace {

constexpr uint8_t kExtiLevel = 10;

DaxoHalBus bus_of_port(unsigned index) {
    return static_cast<DaxoHalBus>(DaxoHalBusGPIOA + index);
}

}  // namespace

void daxo_hal_resources_init_early() {
    // Configuring a pin also sets its standby pull, which is in the power controller.
    daxo_hal_bus_enable(DaxoHalBusPWR);
    for (unsigned port = 0; port < GPIO_PORT_COUNT; ++port) daxo_hal_bus_enable(bus_of_port(port));
    for (unsigned line = 0; line < GPIO_PIN_COUNT; ++line) {
        nvic_set_level(exti_irq(line), kExtiLevel);
        nvic_enable(exti_irq(line));
    }
}

void daxo_hal_resources_deinit_early() {
    for (unsigned port = 0; port < GPIO_PORT_COUNT; ++port) daxo_hal_bus_disable(bus_of_port(port));
}
