/*
 * Carries TinyUSB's interrupt switches, delays, mutexes and queues over to the runtime. Calls that
 * can fail or time out have their status reduced to a bool, so the stack cannot tell a timeout
 * from another error.
 */
#include "lib/daxo/daxo.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/chip/irq.h"
#include "targets/k21/chip/otg.h"
#include "targets/k21/tinyusb/stm32u5xx.h"
#include "targets/k21/tinyusb/tusb_os_custom.h"

// Compares the literals in the TinyUSB header with the chip's own definitions, so that a mismatch
// stops the build.
static_assert(USB_OTG_HS_BASE == OTG_HS.address && OTG_HS_IRQn == IRQ_OTG_HS);

void tinyusb_glue_enable_irq(IRQn_Type irq) {
    nvic_enable(irq);
}

void tinyusb_glue_disable_irq(IRQn_Type irq) {
    nvic_disable(irq);
}

void osal_task_delay(uint32_t ms) {
    daxo_delay_ms(ms);
}

// The definition goes unused, since the runtime allocates the mutex itself.
osal_mutex_t osal_mutex_create(osal_mutex_def_t*) {
    return daxo_mutex_alloc(DaxoMutexTypeNormal);
}

bool osal_mutex_delete(osal_mutex_t mutex) {
    daxo_mutex_free(mutex);
    return true;
}

bool osal_mutex_lock(osal_mutex_t mutex, uint32_t timeout_ms) {
    return daxo_mutex_acquire(mutex, daxo_ms_to_ticks(timeout_ms)) == DaxoStatusOk;
}

bool osal_mutex_unlock(osal_mutex_t mutex) {
    return daxo_mutex_release(mutex) == DaxoStatusOk;
}

osal_queue_t osal_queue_create(osal_queue_def_t* definition) {
    return daxo_message_queue_alloc(definition->depth, definition->item_size);
}

bool osal_queue_delete(osal_queue_t queue) {
    daxo_message_queue_free(queue);
    return true;
}

bool osal_queue_receive(osal_queue_t queue, void* item, uint32_t timeout_ms) {
    return daxo_message_queue_get(queue, item, daxo_ms_to_ticks(timeout_ms)) == DaxoStatusOk;
}

bool osal_queue_send(osal_queue_t queue, const void* item, bool in_isr) {
    // An interrupt handler may not block, so on a full queue it gets false at once and the item is
    // not queued. A thread waits for room instead.
    return daxo_message_queue_put(queue, item, in_isr ? 0 : DaxoWaitForever) == DaxoStatusOk;
}

bool osal_queue_empty(osal_queue_t queue) {
    return daxo_message_queue_get_count(queue) == 0;
}
