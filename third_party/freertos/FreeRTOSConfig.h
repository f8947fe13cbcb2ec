#pragma once

#include <stdint.h>

#define configTICK_RATE_HZ 1000
#define configUSE_16_BIT_TICKS 0
#define configUSE_PREEMPTION 1
#define configMAX_PRIORITIES 32
#define configUSE_PORT_OPTIMISED_TASK_SELECTION 1
#define configMAX_TASK_NAME_LEN 32
#define configMINIMAL_STACK_SIZE 128  // words
#define configNUM_THREAD_LOCAL_STORAGE_POINTERS 2

// The runtime keeps each kernel object in a heap block of its own.
#define configSUPPORT_STATIC_ALLOCATION 1
#define configSUPPORT_DYNAMIC_ALLOCATION 0

#define configUSE_MUTEXES 1
#define configUSE_RECURSIVE_MUTEXES 1
#define configUSE_COUNTING_SEMAPHORES 1
#define configUSE_TASK_NOTIFICATIONS 1
#define configUSE_CO_ROUTINES 0

#define configUSE_TIMERS 1
#define configTIMER_TASK_PRIORITY 2
#define configTIMER_QUEUE_LENGTH 32
#define configTIMER_TASK_STACK_DEPTH 256  // words

#define configUSE_IDLE_HOOK 1
#define configUSE_TICK_HOOK 1
#define configUSE_TRACE_FACILITY 1
#define configGENERATE_RUN_TIME_STATS 1

// Critical sections hold back the interrupts of NVIC level 5 and numerically higher.
#define configMAX_SYSCALL_INTERRUPT_PRIORITY 0x50

#define INCLUDE_eTaskGetState 1
#define INCLUDE_uxTaskGetStackHighWaterMark 1
#define INCLUDE_uxTaskPriorityGet 1
#define INCLUDE_vTaskDelay 1
#define INCLUDE_vTaskDelete 1
#define INCLUDE_vTaskPrioritySet 1
#define INCLUDE_vTaskSuspend 1
#define INCLUDE_xQueueGetMutexHolder 1
#define INCLUDE_xSemaphoreGetMutexHolder 1
#define INCLUDE_xTaskGetCurrentTaskHandle 1
#define INCLUDE_xTaskGetIdleTaskHandle 1
#define INCLUDE_xTaskGetSchedulerState 1
#define INCLUDE_xTimerPendFunctionCall 1

#ifdef __cplusplus
extern "C" {
[[noreturn]]
#endif
void vAssertCalled(void);
uint32_t daxo_hal_cpu_get_cycle_count(void);
void daxo_hal_mpu_set_stack_protection(uint32_t* stack_pointer);
#ifdef __cplusplus
}
#endif

#define configASSERT(condition)            \
    do {                                   \
        if (!(condition)) vAssertCalled(); \
    } while (0)

#define portGET_RUN_TIME_COUNTER_VALUE() daxo_hal_cpu_get_cycle_count()

// The stack guard follows the running task. The kernel has no hook for its very first task, but
// sets up the run-time counter at just that point.
#define traceTASK_SWITCHED_IN() daxo_hal_mpu_set_stack_protection(pxCurrentTCB->pxStack)
#define portCONFIGURE_TIMER_FOR_RUN_TIME_STATS() traceTASK_SWITCHED_IN()
