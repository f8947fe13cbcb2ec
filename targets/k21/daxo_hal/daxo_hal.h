/// The hardware layer: the only code that touches the chip's registers.
#pragma once

#include "targets/k21/daxo_hal/daxo_hal_bus.h"
#include "targets/k21/daxo_hal/daxo_hal_clock.h"
#include "targets/k21/daxo_hal/daxo_hal_cortex.h"
#include "targets/k21/daxo_hal/daxo_hal_cpu.h"
#include "targets/k21/daxo_hal/daxo_hal_debug.h"
#include "targets/k21/daxo_hal/daxo_hal_display.h"
#include "targets/k21/daxo_hal/daxo_hal_dma.h"
#include "targets/k21/daxo_hal/daxo_hal_flash.h"
#include "targets/k21/daxo_hal/daxo_hal_gpio.h"
#include "targets/k21/daxo_hal/daxo_hal_i2c.h"
#include "targets/k21/daxo_hal/daxo_hal_info.h"
#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"
#include "targets/k21/daxo_hal/daxo_hal_light_sensor.h"
#include "targets/k21/daxo_hal/daxo_hal_memory.h"
#include "targets/k21/daxo_hal/daxo_hal_mpu.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"
#include "targets/k21/daxo_hal/daxo_hal_os.h"
#include "targets/k21/daxo_hal/daxo_hal_otp.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"
#include "targets/k21/daxo_hal/daxo_hal_random.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "targets/k21/daxo_hal/daxo_hal_sai.h"
#include "targets/k21/daxo_hal/daxo_hal_sdmmc.h"
#include "targets/k21/daxo_hal/daxo_hal_serial.h"
#include "targets/k21/daxo_hal/daxo_hal_serial_control.h"
#include "targets/k21/daxo_hal/daxo_hal_spi.h"
#include "targets/k21/daxo_hal/daxo_hal_usb.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"

/// The early start, on the start-up stack before the kernel runs.
void daxo_hal_init_early();

/// The full start, in the "Init" thread and before any service.
void daxo_hal_init();

/// Undoes the early start before another image takes over.
void daxo_hal_deinit_early();
