/// TinyUSB's kernel objects, which are the runtime's. Those that the device stack uses, no more.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Both types stay incomplete, so TinyUSB's C sources can pass the handles around but not look
// inside.
typedef struct DaxoMutex* osal_mutex_t;
typedef struct DaxoMessageQueue* osal_queue_t;

// TinyUSB wants a definition object for a mutex, though `osal_mutex_create` ignores it.
typedef uint8_t osal_mutex_def_t;
typedef struct {
    uint16_t depth;
    uint16_t item_size;
} osal_queue_def_t;

// Records sizes only and reserves no item storage: a depth of 16 with a 12-byte `Item` gives {16,
// 12}, from which `osal_queue_create` allocates. `set_interrupt` is dropped.
#define OSAL_QUEUE_DEF(set_interrupt, name, depth, Item) \
    static osal_queue_def_t name = {depth, sizeof(Item)}

void osal_task_delay(uint32_t ms);

osal_mutex_t osal_mutex_create(osal_mutex_def_t* definition);
bool osal_mutex_delete(osal_mutex_t mutex);
bool osal_mutex_lock(osal_mutex_t mutex, uint32_t timeout_ms);
bool osal_mutex_unlock(osal_mutex_t mutex);

osal_queue_t osal_queue_create(osal_queue_def_t* definition);
bool osal_queue_delete(osal_queue_t queue);
bool osal_queue_receive(osal_queue_t queue, void* item, uint32_t timeout_ms);
bool osal_queue_send(osal_queue_t queue, const void* item, bool in_isr);
bool osal_queue_empty(osal_queue_t queue);

#ifdef __cplusplus
}
#endif
