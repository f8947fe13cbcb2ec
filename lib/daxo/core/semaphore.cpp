#include "lib/daxo/core/semaphore.h"

#include <FreeRTOS.h>

#include <semphr.h>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/transfer.h"

struct DaxoSemaphore {
    bool has_content() { return daxo_semaphore_get_count(this) > 0; }
    bool has_room() { return daxo_semaphore_get_space(this) > 0; }

    StaticSemaphore_t semaphore;
    DaxoEventLoopLink link;
    uint32_t max_count;
};

const DaxoEventLoopContract daxo_semaphore_event_loop_contract =
    kEventLoopContractOf<DaxoSemaphore>;

DaxoSemaphore* daxo_semaphore_alloc(uint32_t max_count, uint32_t initial_count) {
    daxo_check(!cpu_in_interrupt());
    daxo_check(max_count > 0 && initial_count <= max_count);

    auto* semaphore = new DaxoSemaphore;
    semaphore->max_count = max_count;
    daxo_check(xSemaphoreCreateCountingStatic(max_count, initial_count, &semaphore->semaphore) ==
               &semaphore->semaphore);
    return semaphore;
}

void daxo_semaphore_free(DaxoSemaphore* semaphore) {
    daxo_check(!cpu_in_interrupt());
    daxo_check(semaphore && semaphore->link.unused());
    vSemaphoreDelete(&semaphore->semaphore);
    delete semaphore;
}

DaxoStatus daxo_semaphore_acquire(DaxoSemaphore* semaphore, uint32_t timeout) {
    daxo_check(semaphore);
    return daxo::transfer(
        semaphore->link, DaxoEventLoopEventOut, timeout,
        [=](uint32_t ticks) { return xSemaphoreTake(&semaphore->semaphore, ticks); },
        [=](BaseType_t* woken) { return xSemaphoreTakeFromISR(&semaphore->semaphore, woken); });
}

DaxoStatus daxo_semaphore_release(DaxoSemaphore* semaphore) {
    daxo_check(semaphore);
    return daxo::transfer(
        semaphore->link, DaxoEventLoopEventIn, 0,
        [=](uint32_t) { return xSemaphoreGive(&semaphore->semaphore); },
        [=](BaseType_t* woken) { return xSemaphoreGiveFromISR(&semaphore->semaphore, woken); });
}

uint32_t daxo_semaphore_get_count(DaxoSemaphore* semaphore) {
    daxo_check(semaphore);
    return daxo_kernel_is_irq_or_masked() ? uxQueueMessagesWaitingFromISR(&semaphore->semaphore)
                                          : uxQueueMessagesWaiting(&semaphore->semaphore);
}

uint32_t daxo_semaphore_get_space(DaxoSemaphore* semaphore) {
    const uint32_t count = daxo_semaphore_get_count(semaphore);
    return semaphore->max_count - count;
}
