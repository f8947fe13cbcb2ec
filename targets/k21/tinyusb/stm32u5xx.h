/// The few facts about the chip that TinyUSB's DWC2 driver needs, under the file name and the names
/// that it looks for. tinyusb_glue.cpp checks them against targets/k21/chip/.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned IRQn_Type;

#define USB_OTG_HS_BASE 0x42040000u
#define OTG_HS_IRQn 73u
#define NVIC_EnableIRQ tinyusb_glue_enable_irq
#define NVIC_DisableIRQ tinyusb_glue_disable_irq
#define __NOP() __asm__ volatile("nop")

extern uint32_t SystemCoreClock;

void tinyusb_glue_enable_irq(IRQn_Type irq);
void tinyusb_glue_disable_irq(IRQn_Type irq);

#ifdef __cplusplus
}
#endif
