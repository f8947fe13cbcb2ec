/// The GPIO ports and their external interrupt lines.
#pragma once

#include "targets/k21/chip/register.h"

struct GpioRegisters {
    Register MODER, OTYPER, OSPEEDR, PUPDR, IDR, ODR, BSRR, LCKR, AFR[2], BRR;
};
using GpioPort = Block<GpioRegisters>;

inline constexpr unsigned GPIO_PORT_COUNT = 10;
inline constexpr unsigned GPIO_PIN_COUNT = 16;
inline constexpr uint32_t GPIO_PORT_STRIDE = 0x400;

inline constexpr GpioPort GPIOA{0x42020000};
inline constexpr GpioPort GPIOB{0x42020400};
inline constexpr GpioPort GPIOC{0x42020800};
inline constexpr GpioPort GPIOD{0x42020C00};
inline constexpr GpioPort GPIOE{0x42021000};
inline constexpr GpioPort GPIOF{0x42021400};
inline constexpr GpioPort GPIOG{0x42021800};
inline constexpr GpioPort GPIOH{0x42021C00};
inline constexpr GpioPort GPIOI{0x42022000};
inline constexpr GpioPort GPIOJ{0x42022400};

/// 0 for port A.
constexpr unsigned gpio_port_index(GpioPort port) {
    return (port.address - GPIOA.address) / GPIO_PORT_STRIDE;
}

/// A pin's bits in `MODER`, `OSPEEDR` and `PUPDR`.
constexpr Field gpio_field(unsigned pin) {
    return {static_cast<uint8_t>(pin * 2), 2};
}

/// A pin's bits in `AFR[pin / 8]`.
constexpr Field gpio_af_field(unsigned pin) {
    return {static_cast<uint8_t>(pin % 8 * 4), 4};
}

enum GpioModer : uint32_t {
    GPIO_MODER_INPUT,
    GPIO_MODER_OUTPUT,
    GPIO_MODER_ALTERNATE,
    GPIO_MODER_ANALOG,
};
enum GpioPupdr : uint32_t { GPIO_PUPDR_NONE, GPIO_PUPDR_UP, GPIO_PUPDR_DOWN };

/// Bit n of each register is line n, which serves pin n of one port.
struct ExtiRegisters {
    Register RTSR1, FTSR1, SWIER1, RPR1, FPR1;
    uint32_t reserved0[19];
    Register EXTICR[4];
    uint32_t reserved1[4];
    Register IMR1, EMR1;
};
static_assert(offsetof(ExtiRegisters, EXTICR) == 0x60 && offsetof(ExtiRegisters, IMR1) == 0x80);

inline constexpr Block<ExtiRegisters> EXTI{0x46022000};

/// The index of a line's port in `EXTICR[line / 4]`.
constexpr Field exti_port_field(unsigned line) {
    return {static_cast<uint8_t>(line % 4 * 8), 8};
}
