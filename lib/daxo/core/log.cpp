#include "lib/daxo/core/log.h"

#include <charconv>
#include <cstdarg>
#include <cstring>

#include "lib/daxo/core/intrusive_list.h"
#include "lib/daxo/core/kernel.h"
#include "lib/daxo/lock.h"
#include "lib/print/format.h"

namespace {

struct Style {
    char letter;
    const char* colour;
};

constexpr Style kStyles[] = {
    {' ', "\033[0m"},    {' ', "\033[0m"},    {'E', "\033[0;31m"}, {'W', "\033[0;33m"},
    {'I', "\033[0;32m"}, {'D', "\033[0;34m"}, {'T', "\033[0;35m"},
};
static_assert(std::size(kStyles) == DaxoLogLevelTrace + 1);

struct Output {
    DaxoLogHandler handler;
    daxo::ListLink<Output> link{};
};

DaxoLogLevel log_level = DaxoLogLevelInfo;
DaxoMutex* mutex;
constinit daxo::IntrusiveList<Output, &Output::link> outputs;

/// Nobody may wait while the scheduler is not running.
uint32_t lock_timeout() {
    return daxo_kernel_is_running() ? DaxoWaitForever : 0;
}

Output* find_output(DaxoLogHandler handler) {
    return outputs.find([=](const Output& output) { return output.handler == handler; });
}

void distribute(const uint8_t* data, size_t size) {
    for (const Output& output : outputs)
        output.handler.callback(data, size, output.handler.context);
}

void put(std::string_view text) {
    daxo_log_tx(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

/// Measures first. Formatting, allocating and the handlers then need their stack one after the
/// other and not on top of each other.
DAXO_PRINTF(1, 0) void put_vformat(const char* format, va_list args) {
    PrintRoom room{};
    const size_t length = print_format(print_into, &room, format, args);
    char* text = new char[length];
    room = {text, length};
    print_format(print_into, &room, format, args);
    put({text, room.next});
    delete[] text;
}

DAXO_PRINTF(1, 2) void put_format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    put_vformat(format, args);
    va_end(args);
}

void put_number(uint32_t value, int base) {
    char digits[10];
    put({digits, std::to_chars(digits, std::end(digits), value, base).ptr});
}

}  // namespace

void daxo_log_init() {
    mutex = daxo_mutex_alloc(DaxoMutexTypeRecursive);
}

bool daxo_log_add_handler(DaxoLogHandler handler) {
    daxo_check(handler.callback);
    daxo::Lock lock(mutex);
    if (find_output(handler)) return false;
    outputs.push_front(*new Output{handler});
    return true;
}

bool daxo_log_remove_handler(DaxoLogHandler handler) {
    daxo::Lock lock(mutex);
    Output* output = find_output(handler);
    if (!output) return false;
    outputs.remove(*output);
    delete output;
    return true;
}

void daxo_log_print_format(DaxoLogLevel level, const char* tag, const char* format, ...) {
    if (level > log_level || daxo_mutex_acquire(mutex, lock_timeout()) != DaxoStatusOk) return;

    const Style& style = kStyles[level];
    put_format("%" PRIu32 " %s[%c][%s] \033[0m", daxo_get_tick(), style.colour, style.letter, tag);

    va_list args;
    va_start(args, format);
    put_vformat(format, args);
    va_end(args);

    put("\r\n");
    daxo_mutex_release(mutex);
}

void daxo_log_tx(const uint8_t* data, size_t size) {
    if (!mutex) return;  // A crash before the log exists.

    if (cpu_in_interrupt() || cpu_interrupts_masked()) {
        if (!daxo_mutex_get_owner(mutex)) distribute(data, size);
    } else {
        daxo_check(daxo_mutex_acquire(mutex, lock_timeout()) == DaxoStatusOk);
        distribute(data, size);
        daxo_mutex_release(mutex);
    }
}

void daxo_log_puts(const char* text) {
    daxo_check(text);
    put(text);
}

void daxo_log_putu32(uint32_t value) {
    put_number(value, 10);
}

void daxo_log_puthex32(uint32_t value) {
    put_number(value, 16);
}

void daxo_log_set_level(DaxoLogLevel level) {
    daxo_check(level <= DaxoLogLevelTrace);
    log_level = level == DaxoLogLevelDefault ? DaxoLogLevelInfo : level;
}

DaxoLogLevel daxo_log_get_level() {
    return log_level;
}

bool daxo_log_level_to_string(DaxoLogLevel level, const char** text) {
    for (const auto& row : DAXO_LOG_LEVEL_DESCRIPTIONS) {
        if (row.level == level) {
            *text = row.str;
            return true;
        }
    }
    return false;
}

bool daxo_log_level_from_string(const char* text, DaxoLogLevel* level) {
    for (const auto& row : DAXO_LOG_LEVEL_DESCRIPTIONS) {
        if (strcmp(row.str, text) == 0) {
            *level = row.level;
            return true;
        }
    }
    return false;
}
