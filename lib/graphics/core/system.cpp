/*
 * Routes time, delays, log lines, assertions and the question of spare memory through hooks that a
 * port sets, with a fallback where one is unset. Blocks come from the C heap; gfx::try_allocate()
 * asks the hook first. lv_init() prepares the lock and then starts the render thread, so it comes
 * before lv_lock().
 */
#include "lib/graphics/api/system.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/graphics/core/memory.h"
#include "lib/graphics/extensions.h"
#include "lib/graphics/render/task.h"

namespace {

constexpr size_t kLogLineSize = 160;

struct Port {
    lv_tick_get_cb_t tick;
    lv_delay_cb_t delay;
    lv_log_print_g_cb_t print;
    bool (*can_allocate)(size_t);
    void (*assert_handler)();
};

constinit Port port{};
constinit lv_mutex_t lock{};
constinit bool initialised = false;
constinit std::atomic<uint32_t> refusals = 0;

}  // namespace

void lv_init() {
    if (initialised) return;
    initialised = true;
    lv_mutex_init(&lock);
    gfx::start_render_thread();
}

void lv_lock() {
    lv_mutex_lock(&lock);
}

void lv_unlock() {
    lv_mutex_unlock(&lock);
}

void lv_tick_set_cb(lv_tick_get_cb_t callback) {
    port.tick = callback;
}

uint32_t lv_tick_get() {
    return port.tick ? port.tick() : 0;
}

uint32_t lv_tick_elaps(uint32_t earlier_tick) {
    // Unsigned subtraction stays right across the counter's wrap: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    return lv_tick_get() - earlier_tick;
}

void lv_delay_set_cb(lv_delay_cb_t callback) {
    port.delay = callback;
}

void lv_delay_ms(uint32_t ms) {
    if (port.delay) return port.delay(ms);
    // Busy-waits on the tick, so it needs a tick callback whose value advances.
    for (const uint32_t start = lv_tick_get(); lv_tick_elaps(start) < ms;) {
    }
}

void* lv_malloc(size_t size) {
    return malloc(size > 0 ? size : 1);
}

void* lv_malloc_zeroed(size_t size) {
    // The system's heap clears every block that it hands out, so that calloc() clears nothing
    // again.
    return calloc(1, size > 0 ? size : 1);
}

void lv_free(void* block) {
    free(block);
}

void lv_mem_set_can_allocate_cb(bool (*can_allocate)(size_t size)) {
    port.can_allocate = can_allocate;
}

bool gfx::can_allocate(size_t size) {
    if (!port.can_allocate || port.can_allocate(size)) return true;
    // Counts the hook's refusals, not a failing malloc(); open_file() compares the count around a
    // decode to decide on a retry.
    ++refusals;
    return false;
}

uint32_t gfx::refused_allocations() {
    return refusals;
}

gfx::Bytes gfx::try_allocate(size_t size) {
    if (size == 0 || !can_allocate(size)) return nullptr;
    return Bytes(static_cast<uint8_t*>(lv_malloc(size)));
}

void lv_log_register_print_cb(lv_log_print_g_cb_t callback) {
    port.print = callback;
}

void lv_log_add(lv_log_level_t level, const char* format, ...) {
    if (!port.print) return;
    char line[kLogLineSize];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof(line) - 1, format, arguments);
    va_end(arguments);
    // At most 158 characters and a terminator were written, so the newline and its own terminator
    // end exactly at byte 160.
    memcpy(line + strlen(line), "\n", 2);
    port.print(level, line);
}

void lv_assert_set_handler(void (*handler)()) {
    port.assert_handler = handler;
}

void lv_assert_failed(const char* expression, const char* message) {
    LV_LOG_ERROR("Asserted at expression: %s (%s)", expression, message);
    if (port.assert_handler) port.assert_handler();
    __builtin_trap();
}
