/// Start-up, and what the library needs from its port: threads, time, memory and a log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/graphics/api/types.h"

enum lv_result_t { LV_RESULT_INVALID, LV_RESULT_OK };

/// Creates the lock and starts the render thread. Later calls do nothing.
void lv_init();

/// The library's one lock: not recursive, waited for without limit.
void lv_lock();
void lv_unlock();

// ---- Threads: defined by the port. Without one, the library has no thread and no lock ----

enum lv_thread_prio_t {
    LV_THREAD_PRIO_LOWEST,
    LV_THREAD_PRIO_LOW,
    LV_THREAD_PRIO_MID,
    LV_THREAD_PRIO_HIGH,
    LV_THREAD_PRIO_HIGHEST,
};

/// The fields of these three belong to the port; the library only provides their storage.
struct lv_thread_t {
    void* handle;
    void (*callback)(void* user_data);
    void* user_data;
};

struct lv_mutex_t {
    void* handle;
};

struct lv_thread_sync_t {
    void* sync_thread;
    bool sync_pending;
};

/// Starts a thread. If that fails, the library renders on the thread that asks for the drawing.
lv_result_t lv_thread_init(lv_thread_t* thread, const char* name, lv_thread_prio_t prio,
                           void (*callback)(void*), size_t stack_size, void* user_data);
lv_result_t lv_thread_delete(lv_thread_t* thread);

lv_result_t lv_mutex_init(lv_mutex_t* mutex);
lv_result_t lv_mutex_lock(lv_mutex_t* mutex);
lv_result_t lv_mutex_unlock(lv_mutex_t* mutex);
/// Never waits, so that an interrupt may call it: takes the mutex if it is free, else answers
/// LV_RESULT_INVALID.
lv_result_t lv_mutex_lock_isr(lv_mutex_t* mutex);
/// Frees what lv_mutex_init() took; the mutex is not held.
lv_result_t lv_mutex_delete(lv_mutex_t* mutex);

/// A binary signal with one waiter; a signal that nobody waits for is kept for the next wait.
lv_result_t lv_thread_sync_init(lv_thread_sync_t* sync);
lv_result_t lv_thread_sync_wait(lv_thread_sync_t* sync);
lv_result_t lv_thread_sync_signal(lv_thread_sync_t* sync);
lv_result_t lv_thread_sync_delete(lv_thread_sync_t* sync);

// ---- Time, in milliseconds ----

using lv_tick_get_cb_t = uint32_t (*)();
using lv_delay_cb_t = void (*)(uint32_t ms);

void lv_tick_set_cb(lv_tick_get_cb_t callback);
uint32_t lv_tick_get();
uint32_t lv_tick_elaps(uint32_t earlier_tick);
void lv_delay_set_cb(lv_delay_cb_t callback);
void lv_delay_ms(uint32_t ms);

// ---- Memory: the C library's heap, which is expected never to return null ----

void* lv_malloc(size_t size);
void* lv_malloc_zeroed(size_t size);
void lv_free(void* block);

// ---- Log and assertions ----

using lv_log_level_t = int8_t;
inline constexpr lv_log_level_t LV_LOG_LEVEL_TRACE = 0;
inline constexpr lv_log_level_t LV_LOG_LEVEL_INFO = 1;
inline constexpr lv_log_level_t LV_LOG_LEVEL_WARN = 2;
inline constexpr lv_log_level_t LV_LOG_LEVEL_ERROR = 3;

/// Receives each line, which ends in a newline.
using lv_log_print_g_cb_t = void (*)(lv_log_level_t level, const char* line);
void lv_log_register_print_cb(lv_log_print_g_cb_t callback);

[[gnu::format(printf, 2, 3)]] void lv_log_add(lv_log_level_t level, const char* format, ...);
#define LV_LOG_WARN(...) lv_log_add(LV_LOG_LEVEL_WARN, __VA_ARGS__)
#define LV_LOG_ERROR(...) lv_log_add(LV_LOG_LEVEL_ERROR, __VA_ARGS__)

[[noreturn]] void lv_assert_failed(const char* expression, const char* message);

#define LV_ASSERT_MSG(expression, message) \
    ((expression) ? void() : lv_assert_failed(#expression, message))
#define LV_ASSERT_NULL(pointer) \
    ((pointer) != nullptr ? void() : lv_assert_failed(#pointer " != NULL", "NULL pointer"))
