/// The host's mask functions of ports/portmacro.h: calls, which keep the simulated core's BASEPRI
/// and note how deep the task's stack went. Include portmacro.h.
#pragma once

uint32_t port_raise_mask(void);
uint32_t port_hold_switch(void);
void port_restore_mask(uint32_t mask);
