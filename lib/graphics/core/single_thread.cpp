// The thread layer of a program that has no threads. A port's definitions replace these.

#include "lib/graphics/api/system.h"

// Weak, so a port's ordinary definition of the same name wins at link time. Starting a thread
// fails here, as its entry function would never run.
[[gnu::weak]] lv_result_t lv_thread_init(lv_thread_t*, const char*, lv_thread_prio_t,
                                         void (*)(void*), size_t, void*) {
    return LV_RESULT_INVALID;
}

[[gnu::weak]] lv_result_t lv_thread_delete(lv_thread_t*) {
    return LV_RESULT_INVALID;
}

// The mutex calls succeed without doing anything: with one thread, nobody else can hold the lock,
// and lv_lock() ignores the result.
[[gnu::weak]] lv_result_t lv_mutex_init(lv_mutex_t*) {
    return LV_RESULT_OK;
}

[[gnu::weak]] lv_result_t lv_mutex_lock(lv_mutex_t*) {
    return LV_RESULT_OK;
}

[[gnu::weak]] lv_result_t lv_mutex_unlock(lv_mutex_t*) {
    return LV_RESULT_OK;
}

[[gnu::weak]] lv_result_t lv_thread_sync_init(lv_thread_sync_t*) {
    return LV_RESULT_INVALID;
}

// Returns at once instead of blocking, because no other thread exists to send the signal.
[[gnu::weak]] lv_result_t lv_thread_sync_wait(lv_thread_sync_t*) {
    return LV_RESULT_INVALID;
}

[[gnu::weak]] lv_result_t lv_thread_sync_signal(lv_thread_sync_t*) {
    return LV_RESULT_INVALID;
}

[[gnu::weak]] lv_result_t lv_thread_sync_delete(lv_thread_sync_t*) {
    return LV_RESULT_INVALID;
}

[[gnu::weak]] lv_result_t lv_mutex_lock_isr(lv_mutex_t*) {
    return LV_RESULT_OK;
}

[[gnu::weak]] lv_result_t lv_mutex_delete(lv_mutex_t*) {
    return LV_RESULT_OK;
}
