/// Who owns which serial port. The system log is on its port whenever nobody owns that one.
///
/// Any thread, never an interrupt; each call waits for the "SerialControlDriver" thread.
#pragma once

#include <cstdint>

#include "targets/k21/daxo_hal/daxo_hal_serial.h"

/// Starts the thread and puts the log on USART6 at 230400 baud.
void daxo_hal_serial_control_init();

/// The port's handle, for the caller to initialise; null while another owner has it.
DaxoHalSerialHandle* daxo_hal_serial_control_acquire(DaxoHalSerialId serial_id);

/// De-initialises the port and gives it back.
void daxo_hal_serial_control_release(DaxoHalSerialHandle* handle);

bool daxo_hal_serial_control_is_in_use(DaxoHalSerialId serial_id);

/// Moves the log; `DaxoHalSerialIdMax` turns it off. The rate is from 9600 to 4,000,000 baud.
void daxo_hal_serial_control_set_logging_config(DaxoHalSerialId serial_id, uint32_t baud_rate);
