/// The USB Power Delivery sink. It lives on the power thread, and only that thread calls it.
///
/// It asks every source for 5 V, keeps a programmable contract alive, and falls back to the Type-C
/// current when the source keeps resetting. Whether to ask for more is the power service's choice.
#pragma once

#include "applications/services/power/pd_contract.h"

struct DaxoEventLoop;
struct PowerUsbPd;

/// Reports each contract, and each return to plain 5 V, through `power_on_usb_pd_update`.
PowerUsbPd* power_usb_pd_alloc(DaxoEventLoop* loop, Power* power);

/// Once; takes up to 100 ms. A source that is attached is made to start over.
void power_usb_pd_start(PowerUsbPd* pd);

/// Asks for the last fixed offer that fits, or else the last programmable one; with neither it does
/// nothing. A current of 0 means all that the offer has.
void power_usb_pd_request_power(PowerUsbPd* pd, uint32_t voltage_mv, uint32_t current_ma);

void power_usb_pd_get_capabilities(PowerUsbPd* pd, PowerUsbPdCapability* capabilities);
