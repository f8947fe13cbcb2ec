/// What the two ports share of the core and the kernel.
#pragma once

#include <FreeRTOS.h>

#include <task.h>

#include "ports/cpu.h"

// Fixed by the ARMv8-M architecture, whatever the chip.
inline constexpr uintptr_t kIcsrAddress = 0xE000ED04;
inline constexpr uint32_t kIcsrPendSvSet = 1u << 28;
inline constexpr uintptr_t kShpr3Address = 0xE000ED20;
inline constexpr uint32_t kShpr3PendSvAndSysTickLowest = 0xFFFF0000;
inline constexpr uint32_t kShpr3PendSvShift = 16;

/// The running task. A control block begins with the task's saved stack pointer.
extern "C" StackType_t** volatile pxCurrentTCB;
