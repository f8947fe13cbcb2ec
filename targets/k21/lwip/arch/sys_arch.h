/// lwIP's kernel objects, which are the runtime's.
#pragma once

typedef struct DaxoMutex* sys_mutex_t;
typedef struct DaxoSemaphore* sys_sem_t;
typedef struct DaxoMessageQueue* sys_mbox_t;
typedef struct LwipThread* sys_thread_t;
typedef int sys_prot_t;

#define sys_mutex_valid(mutex) (*(mutex) != NULL)
#define sys_mutex_set_invalid(mutex) (*(mutex) = NULL)
#define sys_sem_valid(sem) (lwip_glue_sem_valid(sem))
#define sys_sem_set_invalid(sem) (*(sem) = NULL)
#define sys_mbox_valid(mbox) (*(mbox) != NULL)
#define sys_mbox_set_invalid(mbox) (*(mbox) = NULL)

#define LWIP_NETCONN_THREAD_SEM_GET() sys_arch_netconn_sem_get()
#define LWIP_NETCONN_THREAD_SEM_ALLOC() sys_arch_netconn_sem_alloc()
#define LWIP_NETCONN_THREAD_SEM_FREE() sys_arch_netconn_sem_free()

#ifdef __cplusplus
extern "C" {
#endif

/// The cell itself is null in a thread that has no netconn semaphore.
static inline int lwip_glue_sem_valid(const sys_sem_t* sem) {
    return sem && *sem;
}

/// The semaphore on which the calling thread waits for its netconn calls.
sys_sem_t* sys_arch_netconn_sem_get(void);
void sys_arch_netconn_sem_alloc(void);
void sys_arch_netconn_sem_free(void);

#ifdef __cplusplus
}
#endif
