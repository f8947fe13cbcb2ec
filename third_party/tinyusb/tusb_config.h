// TinyUSB's configuration. Its port onto the runtime and the chip is in targets/k21/tinyusb/.
#pragma once

#define CFG_TUSB_MCU OPT_MCU_STM32U5
#define STM32U595xx  // The line with the high-speed PHY.
#define CFG_TUSB_OS OPT_OS_CUSTOM

#define CFG_TUD_ENABLED 1
#define CFG_TUD_MAX_SPEED OPT_MODE_HIGH_SPEED
#define CFG_TUD_ENDPOINT0_SIZE 64
#define CFG_TUD_TASK_QUEUE_SZ 32

// A block holds two full frames. Sending never waits, so the blocks towards the computer have room
// for one TCP send buffer.
#define CFG_TUD_NCM 1
#define CFG_TUD_NCM_OUT_NTB_N 1
#define CFG_TUD_NCM_IN_NTB_N 5
#define CFG_TUD_NCM_IN_MAX_DATAGRAMS_PER_NTB 16
