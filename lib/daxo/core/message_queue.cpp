#include "lib/daxo/core/message_queue.h"

#include <FreeRTOS.h>

#include <queue.h>

#include <new>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/memmgr.h"
#include "lib/daxo/core/transfer.h"

/// The messages follow in the same block.
struct DaxoMessageQueue {
    bool has_content() { return daxo_message_queue_get_count(this) > 0; }
    bool has_room() { return daxo_message_queue_get_space(this) > 0; }

    StaticQueue_t queue;
    DaxoEventLoopLink link;
    uint32_t capacity;
};

const DaxoEventLoopContract daxo_message_queue_event_loop_contract =
    kEventLoopContractOf<DaxoMessageQueue>;

DaxoMessageQueue* daxo_message_queue_alloc(uint32_t message_count, uint32_t message_size) {
    daxo_check(!daxo_kernel_is_irq_or_masked());
    daxo_check(message_count > 0 && message_size > 0 && message_count <= INT32_MAX / message_size);

    void* block = pvPortMalloc(sizeof(DaxoMessageQueue) + message_count * message_size);
    auto* queue = new (block) DaxoMessageQueue;
    queue->capacity = message_count;
    auto* storage = reinterpret_cast<uint8_t*>(queue + 1);
    daxo_check(xQueueCreateStatic(message_count, message_size, storage, &queue->queue) ==
               &queue->queue);
    return queue;
}

void daxo_message_queue_free(DaxoMessageQueue* queue) {
    daxo_check(!daxo_kernel_is_irq_or_masked());
    daxo_check(queue && queue->link.unused());
    vQueueDelete(&queue->queue);
    vPortFree(queue);
}

DaxoStatus daxo_message_queue_put(DaxoMessageQueue* queue, const void* message, uint32_t timeout) {
    daxo_check(queue);
    if (!message) return DaxoStatusErrorParameter;
    return daxo::transfer(
        queue->link, DaxoEventLoopEventIn, timeout,
        [=](uint32_t ticks) { return xQueueSendToBack(&queue->queue, message, ticks); },
        [=](BaseType_t* woken) { return xQueueSendToBackFromISR(&queue->queue, message, woken); });
}

DaxoStatus daxo_message_queue_get(DaxoMessageQueue* queue, void* message, uint32_t timeout) {
    daxo_check(queue);
    if (!message) return DaxoStatusErrorParameter;
    return daxo::transfer(
        queue->link, DaxoEventLoopEventOut, timeout,
        [=](uint32_t ticks) { return xQueueReceive(&queue->queue, message, ticks); },
        [=](BaseType_t* woken) { return xQueueReceiveFromISR(&queue->queue, message, woken); });
}

DaxoStatus daxo_message_queue_peek(DaxoMessageQueue* queue, void* message, uint32_t timeout) {
    daxo_check(queue);
    const bool interrupt = daxo_kernel_is_irq_or_masked();
    if (!message || (interrupt && timeout != 0)) return DaxoStatusErrorParameter;

    const bool found = interrupt ? xQueuePeekFromISR(&queue->queue, message)
                                 : xQueuePeek(&queue->queue, message, timeout);
    return found ? DaxoStatusOk : daxo::unavailable(timeout);
}

uint32_t daxo_message_queue_get_count(DaxoMessageQueue* queue) {
    daxo_check(queue);
    return daxo_kernel_is_irq_or_masked() ? uxQueueMessagesWaitingFromISR(&queue->queue)
                                          : uxQueueMessagesWaiting(&queue->queue);
}

uint32_t daxo_message_queue_get_space(DaxoMessageQueue* queue) {
    const uint32_t count = daxo_message_queue_get_count(queue);
    return queue->capacity - count;
}

DaxoStatus daxo_message_queue_reset(DaxoMessageQueue* queue) {
    daxo_check(queue);
    if (daxo_kernel_is_irq_or_masked()) return DaxoStatusErrorISR;

    daxo::CriticalSection critical;
    xQueueReset(&queue->queue);
    daxo_event_loop_link_notify(&queue->link, DaxoEventLoopEventOut);
    return DaxoStatusOk;
}
