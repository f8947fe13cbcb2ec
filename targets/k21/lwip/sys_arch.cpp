// lwIP's operating-system layer, on the runtime.
#include <lwip/stats.h>
#include <lwip/sys.h>
#include <lwip/tcpip.h>

#include "lib/daxo/daxo.h"

// What a sys_thread_t points to. It is deleted when its thread stops, so the handle must not be
// used after that.
struct LwipThread {
    DaxoThread* thread;
    lwip_thread_fn function;
    void* argument;
};

namespace {

constexpr size_t kNetconnSemaphoreSlot = 0;

/// lwIP only asks whether a wait timed out, so any other number will do for its duration.
constexpr u32_t kWaited = 1;

// Guards lwIP's short critical sections. It is recursive because lwIP may enter one while it is
// already inside another.
DaxoMutex* protection = nullptr;
// Null until the stack's thread marks itself; sys_check_core_locking does not ask for the core
// lock before then.
DaxoThreadId tcpip_thread = nullptr;

// lwIP means "without limit" by a timeout of 0, while a wait of 0 ticks here means not waiting at
// all. Calls that must not wait therefore pass 0 ticks directly and do not come through here.
uint32_t to_ticks(u32_t timeout_ms) {
    return timeout_ms == 0 ? DaxoWaitForever : daxo_ms_to_ticks(timeout_ms);
}

DaxoStatus fetch(sys_mbox_t* mbox, void** message, uint32_t ticks) {
    daxo_check(mbox);
    void* received = nullptr;
    const DaxoStatus status = daxo_message_queue_get(*mbox, &received, ticks);
    // On a timeout the caller's pointer becomes null rather than keeping an old value. A null
    // `message` discards what was received, but still takes it from the queue.
    if (message) *message = received;
    return status;
}

int32_t run_thread(void* context) {
    const auto* record = static_cast<LwipThread*>(context);
    record->function(record->argument);
    return 0;
}

// Called at each change of the thread's state; only the last one may free the thread and its
// record.
void free_when_stopped(DaxoThread* thread, DaxoThreadState state, void* context) {
    if (state != DaxoThreadStateStopped) return;
    daxo_thread_free(thread);
    delete static_cast<LwipThread*>(context);
}

}  // namespace

void sys_init() {
    // A second call would replace a mutex that may be held, so it stops here.
    daxo_check(!protection);
    protection = daxo_mutex_alloc(DaxoMutexTypeRecursive);
}

u32_t sys_now() {
    return daxo_get_tick();
}

// This keeps out other threads, not interrupts. The mutex counts nested calls itself, so the
// returned value carries nothing and sys_arch_unprotect ignores it.
sys_prot_t sys_arch_protect() {
    sys_mutex_lock(&protection);
    return 1;
}

void sys_arch_unprotect(sys_prot_t) {
    sys_mutex_unlock(&protection);
}

err_t sys_mutex_new(sys_mutex_t* mutex) {
    // The cell must be null beforehand, or the mutex that it holds would be lost.
    daxo_check(mutex && !*mutex);
    *mutex = daxo_mutex_alloc(DaxoMutexTypeNormal);
    SYS_STATS_INC_USED(mutex);
    return ERR_OK;
}

void sys_mutex_lock(sys_mutex_t* mutex) {
    daxo_check(mutex && daxo_mutex_acquire(*mutex, DaxoWaitForever) == DaxoStatusOk);
}

void sys_mutex_unlock(sys_mutex_t* mutex) {
    daxo_check(mutex && daxo_mutex_release(*mutex) == DaxoStatusOk);
}

void sys_mutex_free(sys_mutex_t* mutex) {
    daxo_check(mutex);
    SYS_STATS_DEC(mutex.used);
    // Clearing the cell makes sys_mutex_valid false from here on.
    daxo_mutex_free(std::exchange(*mutex, nullptr));
}

err_t sys_sem_new(sys_sem_t* sem, u8_t initial_count) {
    daxo_check(sem && initial_count <= 1);
    *sem = daxo_semaphore_alloc(1, initial_count);
    SYS_STATS_INC_USED(sem);
    return ERR_OK;
}

void sys_sem_signal(sys_sem_t* sem) {
    daxo_check(sem);
    // The result is not checked, since the count stops at 1: two signals before a wait let only
    // one wait through.
    daxo_semaphore_release(*sem);
}

u32_t sys_arch_sem_wait(sys_sem_t* sem, u32_t timeout_ms) {
    daxo_check(sem);
    const DaxoStatus status = daxo_semaphore_acquire(*sem, to_ticks(timeout_ms));
    if (status == DaxoStatusErrorTimeout) return SYS_ARCH_TIMEOUT;
    // A timeout is the one failure that lwIP expects; any other is fatal.
    daxo_check(status == DaxoStatusOk);
    return kWaited;
}

void sys_sem_free(sys_sem_t* sem) {
    daxo_check(sem);
    SYS_STATS_DEC(sem.used);
    daxo_semaphore_free(std::exchange(*sem, nullptr));
}

// The queue holds `size` pointers, not the messages themselves, so what a pointer refers to must
// live until the receiver has done with it.
err_t sys_mbox_new(sys_mbox_t* mbox, int size) {
    daxo_check(mbox && size > 0);
    *mbox = daxo_message_queue_alloc(size, sizeof(void*));
    SYS_STATS_INC_USED(mbox);
    return ERR_OK;
}

// Waits for room as long as it takes, so a thread must not post to a full queue that only it
// empties.
void sys_mbox_post(sys_mbox_t* mbox, void* message) {
    daxo_check(mbox && daxo_message_queue_put(*mbox, &message, DaxoWaitForever) == DaxoStatusOk);
}

err_t sys_mbox_trypost(sys_mbox_t* mbox, void* message) {
    daxo_check(mbox);
    // With 0 ticks a full queue fails at once; the message then stays with the caller, who has to
    // free it or try again.
    if (daxo_message_queue_put(*mbox, &message, 0) == DaxoStatusOk) return ERR_OK;
    SYS_STATS_INC(mbox.err);
    return ERR_MEM;
}

err_t sys_mbox_trypost_fromisr(sys_mbox_t* mbox, void* message) {
    return sys_mbox_trypost(mbox, message);
}

u32_t sys_arch_mbox_fetch(sys_mbox_t* mbox, void** message, u32_t timeout_ms) {
    const DaxoStatus status = fetch(mbox, message, to_ticks(timeout_ms));
    if (status == DaxoStatusErrorTimeout) return SYS_ARCH_TIMEOUT;
    daxo_check(status == DaxoStatusOk, "sys_arch_mbox_fetch: unexpected error");
    return kWaited;
}

u32_t sys_arch_mbox_tryfetch(sys_mbox_t* mbox, void** message) {
    // Any failure counts as an empty queue, not only a timeout.
    return fetch(mbox, message, 0) == DaxoStatusOk ? 0 : SYS_MBOX_EMPTY;
}

void sys_mbox_free(sys_mbox_t* mbox) {
    daxo_check(mbox);
    daxo_message_queue_free(*mbox);
    SYS_STATS_DEC(mbox.used);
}

sys_thread_t sys_thread_new(const char* name, lwip_thread_fn function, void* argument,
                            int stack_size, int /* priority */) {
    auto* record = new LwipThread{nullptr, function, argument};
    record->thread = daxo_thread_alloc_ex(name, stack_size, run_thread, record);
    // Callback and context must both be in place before the start: a short function could
    // otherwise end before anything is there to free its thread and record.
    daxo_thread_set_state_callback(record->thread, free_when_stopped);
    daxo_thread_set_state_context(record->thread, record);
    daxo_thread_start(record->thread);
    return record;
}

// The null thread means the calling one, so each thread sees only its own semaphore.
sys_sem_t* sys_arch_netconn_sem_get() {
    return static_cast<sys_sem_t*>(
        daxo_thread_local_storage_pointer_get(nullptr, kNetconnSemaphoreSlot));
}

void sys_arch_netconn_sem_alloc() {
    // A repeated call keeps the existing semaphore, on which a netconn call may depend.
    if (sys_arch_netconn_sem_get()) return;
    // Not from lwIP's heap, which peers that stop reading can fill.
    auto* sem = new sys_sem_t;
    daxo_check(sys_sem_new(sem, 0) == ERR_OK, "err == ERR_OK");
    daxo_check(sys_sem_valid(sem), "sem invalid");
    daxo_thread_local_storage_pointer_set(nullptr, kNetconnSemaphoreSlot, sem);
}

void sys_arch_netconn_sem_free() {
    sys_sem_t* sem = sys_arch_netconn_sem_get();
    if (!sem) return;
    sys_sem_free(sem);
    delete sem;
    // Clears the slot, so that the thread does not find the deleted cell and a later allocation
    // makes a new one.
    daxo_thread_local_storage_pointer_set(nullptr, kNetconnSemaphoreSlot, nullptr);
}

// Must run on the stack's own thread, as it records the caller.
void sys_mark_tcpip_thread() {
    tcpip_thread = daxo_thread_get_current_id();
}

void sys_check_core_locking() {
    daxo_check(!daxo_kernel_is_irq_or_masked(), "Function called from an ISR");
    if (!tcpip_thread) return;
    daxo_check(daxo_mutex_get_owner(lock_tcpip_core) == daxo_thread_get_current_id(),
               "Function called without core lock");
}
