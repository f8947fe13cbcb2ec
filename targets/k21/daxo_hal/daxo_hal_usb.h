/// The power-up of the USB controller, which the device stack then drives.
#pragma once

#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"

/// Leaves the device off the bus. A failure is logged and leaves the controller unstarted.
void daxo_hal_usb_init();

/// Installs the controller's interrupt at Normal priority.
void daxo_hal_usb_set_irq(DaxoHalInterruptISR usb_isr, void* isr_ctx);
