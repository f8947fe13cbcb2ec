#include "targets/k21/daxo_hal/daxo_hal_gpio.h"

#include <bit>

#include "lib/daxo/daxo.h"
#include "targets/k21/chip/pwr.h"
#include "targets/k21/daxo_hal/vectors.h"

namespace {

struct GpioInterrupt {
    GpioExtiCallback callback;
    void* context;
};

GpioInterrupt gpio_interrupt[GPIO_PIN_COUNT];

struct ModeRow {
    GpioModer moder;
    bool open_drain = false;
    bool rising = false;
    bool falling = false;
    bool event = false;
};

/// In the order of `GpioMode`.
constexpr ModeRow kModes[] = {
    {.moder = GPIO_MODER_INPUT},
    {.moder = GPIO_MODER_OUTPUT},
    {.moder = GPIO_MODER_OUTPUT, .open_drain = true},
    {.moder = GPIO_MODER_ALTERNATE},
    {.moder = GPIO_MODER_ALTERNATE, .open_drain = true},
    {.moder = GPIO_MODER_ANALOG},
    {.moder = GPIO_MODER_INPUT, .rising = true},
    {.moder = GPIO_MODER_INPUT, .falling = true},
    {.moder = GPIO_MODER_INPUT, .rising = true, .falling = true},
    {.moder = GPIO_MODER_INPUT, .rising = true, .event = true},
    {.moder = GPIO_MODER_INPUT, .falling = true, .event = true},
    {.moder = GPIO_MODER_INPUT, .rising = true, .falling = true, .event = true},
};

unsigned number_of(const GpioPin* gpio) {
    daxo_check(gpio);
    daxo_check(std::has_single_bit(gpio->pin), "Invalid argument");
    return daxo_hal_gpio_get_pin_num(gpio);
}

unsigned port_of(const GpioPin* gpio) {
    const unsigned index = gpio_port_index(gpio->port);
    daxo_check(index < GPIO_PORT_COUNT && gpio->port.address % GPIO_PORT_STRIDE == 0,
               "Invalid argument");
    return index;
}

void set_pull(const GpioPin* gpio, GpioPull pull) {
    daxo_check(pull <= GpioPullDown, "Incorrect GpioPull");
    constexpr GpioPupdr kPulls[] = {GPIO_PUPDR_NONE, GPIO_PUPDR_UP, GPIO_PUPDR_DOWN};
    gpio->port->PUPDR.write_field(gpio_field(number_of(gpio)), kPulls[pull]);

    auto& standby = PWR->port[port_of(gpio)];
    standby.PUCR.assign(gpio->pin, pull == GpioPullUp);
    standby.PDCR.assign(gpio->pin, pull == GpioPullDown);
}

void mask_line(uint32_t mask) {
    EXTI->IMR1.clear(mask);
    EXTI->RPR1.write(mask);
    EXTI->FPR1.write(mask);
}

void arm_line(unsigned line, unsigned port, const ModeRow& mode) {
    EXTI->EXTICR[line / 4].write_field(exti_port_field(line), port);
    if (mode.event) EXTI->EMR1.set(bit(line));
    if (mode.rising) EXTI->RTSR1.set(bit(line));
    if (mode.falling) EXTI->FTSR1.set(bit(line));
}

void disarm_line(unsigned line, unsigned port) {
    if (EXTI->EXTICR[line / 4].read_field(exti_port_field(line)) != port) return;
    if (!EXTI->IMR1.any(bit(line))) return;
    mask_line(bit(line));
    EXTI->RTSR1.clear(bit(line));
    EXTI->FTSR1.clear(bit(line));
}

}  // namespace

void daxo_hal_gpio_init_ex(const GpioPin* gpio, GpioMode mode, GpioPull pull, GpioSpeed speed,
                           GpioAltFn alt_fn) {
    const unsigned pin = number_of(gpio);
    const unsigned port = port_of(gpio);
    daxo_check(mode < std::size(kModes), "Invalid argument");
    const ModeRow& row = kModes[mode];
    const bool has_edges = row.rising || row.falling;

    daxo::CriticalSection critical;
    gpio->port->OSPEEDR.write_field(gpio_field(pin), speed);
    set_pull(gpio, pull);
    if (!has_edges) disarm_line(pin, port);
    if (row.moder == GPIO_MODER_ALTERNATE) {
        daxo_check(alt_fn < GpioAltFnUnused);
        gpio->port->AFR[pin / 8].write_field(gpio_af_field(pin), alt_fn);
    }
    if (row.moder == GPIO_MODER_ALTERNATE || row.moder == GPIO_MODER_OUTPUT) {
        gpio->port->OTYPER.assign(gpio->pin, row.open_drain);
    }
    gpio->port->MODER.write_field(gpio_field(pin), row.moder);
    if (has_edges) arm_line(pin, port, row);
}

void daxo_hal_gpio_init(const GpioPin* gpio, GpioMode mode, GpioPull pull, GpioSpeed speed) {
    daxo_hal_gpio_init_ex(gpio, mode, pull, speed, GpioAltFnUnused);
}

void daxo_hal_gpio_init_simple(const GpioPin* gpio, GpioMode mode) {
    daxo_hal_gpio_init(gpio, mode, GpioPullNo, GpioSpeedLow);
}

uint8_t daxo_hal_gpio_get_pin_num(const GpioPin* gpio) {
    return static_cast<uint8_t>(std::countr_zero(gpio->pin));
}

void daxo_hal_gpio_add_int_callback(const GpioPin* gpio, GpioExtiCallback cb, void* ctx) {
    const unsigned line = number_of(gpio);
    daxo_check(cb);
    daxo::CriticalSection critical;
    daxo_check(!gpio_interrupt[line].callback);
    gpio_interrupt[line] = {cb, ctx};
    EXTI->IMR1.set(bit(line));
}

void daxo_hal_gpio_enable_int_callback(const GpioPin* gpio) {
    daxo::CriticalSection critical;
    EXTI->IMR1.set(bit(number_of(gpio)));
}

void daxo_hal_gpio_disable_int_callback(const GpioPin* gpio) {
    daxo::CriticalSection critical;
    mask_line(bit(number_of(gpio)));
}

void daxo_hal_gpio_dispatch(unsigned line) {
    const GpioInterrupt& interrupt = gpio_interrupt[line];
    for (Register* pending : {&EXTI->RPR1, &EXTI->FPR1}) {
        if (!pending->any(bit(line))) continue;
        if (interrupt.callback) interrupt.callback(interrupt.context);
        pending->write(bit(line));
    }
}
