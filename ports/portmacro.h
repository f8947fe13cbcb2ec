/// What FreeRTOS asks of a port. The two ports behave alike: BASEPRI masks, and a switch is a
/// pended PendSV, so it never happens inside a critical section or an interrupt.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t StackType_t;
typedef long BaseType_t;
typedef unsigned long UBaseType_t;
typedef uint32_t TickType_t;

#define portMAX_DELAY ((TickType_t)0xFFFFFFFFu)
// It is, but on the host only a masked read costs time, and a spin on the tick must end.
#define portTICK_TYPE_IS_ATOMIC 0
#define portTICK_PERIOD_MS ((TickType_t)1000 / configTICK_RATE_HZ)
#define portPOINTER_SIZE_TYPE uintptr_t
#define portSTACK_GROWTH (-1)
#define portBYTE_ALIGNMENT 8

void port_pend_switch(void);

/// The level at which the switch and the tick are taken, as the core keeps it; zero until the
/// scheduler starts, when no other thread can run.
extern uint32_t port_switch_level;

/// `port_raise_mask()` holds back the interrupts that may call the kernel and returns the mask that
/// `port_restore_mask(mask)` puts back. `port_hold_switch()` holds back the switch and the tick,
/// and only what is as little urgent as they are; it returns the mask to restore and never lowers a
/// mask that is raised already. The port's port_mask.h declares the three: the chip's are its
/// instructions in place, as they run on every allocation and critical section; the host's are
/// calls into the simulated core.
#include "port_mask.h"

/// A task's stack is `stack` up to its first saved context, `top`.
void port_task_created(volatile StackType_t* top, StackType_t* stack);
void port_task_deleted(volatile StackType_t* top);

/// Unmasks interrupts and leaves the start-up stack for the first task.
__attribute__((noreturn)) void port_start_first_task(void);

void vPortEnterCritical(void);
void vPortExitCritical(void);
void xPortSysTickHandler(void);
void vPortSuppressTicksAndSleep(TickType_t expected_idle_ticks);

#define portYIELD() port_pend_switch()
#define portYIELD_FROM_ISR(woken)      \
    do {                               \
        if (woken) port_pend_switch(); \
    } while (0)

#define portSET_INTERRUPT_MASK_FROM_ISR() port_raise_mask()
#define portCLEAR_INTERRUPT_MASK_FROM_ISR(mask) port_restore_mask(mask)
#define portDISABLE_INTERRUPTS() ((void)port_raise_mask())
#define portENABLE_INTERRUPTS() port_restore_mask(0)
#define portENTER_CRITICAL() vPortEnterCritical()
#define portEXIT_CRITICAL() vPortExitCritical()

#define portSETUP_TCB(tcb) port_task_created((tcb)->pxTopOfStack, (tcb)->pxStack)
#define portCLEAN_UP_TCB(tcb) port_task_deleted((tcb)->pxTopOfStack)

#define portRECORD_READY_PRIORITY(priority, ready) ((ready) |= 1UL << (priority))
#define portRESET_READY_PRIORITY(priority, ready) ((ready) &= ~(1UL << (priority)))
#define portGET_HIGHEST_PRIORITY(top, ready) ((top) = 31 - __builtin_clz((uint32_t)(ready)))

#define portTASK_FUNCTION_PROTO(name, parameter) void name(void* parameter)
#define portTASK_FUNCTION(name, parameter) void name(void* parameter)
#define portNOP()

#ifdef __cplusplus
}
#endif
