/// The NS4168 amplifier, whose one control line gives it both power and mode.
#pragma once

#include "targets/k21/daxo_hal/daxo_hal_gpio.h"

struct NS4168;

/// The corner of the high-pass filter, as the number of rising edges that selects it.
enum Ns4168Hpf : unsigned {
    Ns4168Hpf_28Hz = 1,
    Ns4168Hpf_40Hz = 3,
    Ns4168Hpf_65Hz = 4,
    Ns4168Hpf_120Hz = 5,
    Ns4168Hpf_240Hz = 6,
    Ns4168Hpf_458Hz = 7,
    Ns4168Hpf_910Hz = 8,
    Ns4168Hpf_1820Hz = 9,
    Ns4168Hpf_3500Hz = 10,
    Ns4168Hpf_6600Hz = 11,
    Ns4168Hpf_20Hz = 12,
};

/// Lives for the whole run.
NS4168* ns4168_alloc(const GpioPin* gpio_pin);

/// Takes the line, with the amplifier off.
void ns4168_init(NS4168* handle);

/// Spins for some 10 ms. Mask interrupts, or a stretched pulse selects another mode.
void ns4168_power_on(NS4168* handle, Ns4168Hpf hpf);
void ns4168_power_off(NS4168* handle);
