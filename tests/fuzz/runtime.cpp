// The parts of the runtime under a parser, for a process that libFuzzer runs: a stop of the system
// (a failed check, a halt, a reset of the core, or the heap's refusal) ends the run as a crash.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/log.h"
#include "lib/daxo/core/string.h"

namespace {

[[noreturn]] void stop(const char* what, const char* message) {
    fprintf(stderr, "==zelpora== %s: %s\n", what, message ? message : "(no message)");
    abort();
}

const char* message_of(const char* message) {
    switch (reinterpret_cast<uintptr_t>(message)) {
    case kDaxoCrashFatalError: return "fatal error";
    case kDaxoCrashAssert: return "daxo_assert failed";
    case kDaxoCrashCheck: return "daxo_check failed";
    default: return message;
    }
}

}  // namespace

// Every line is formatted, by the firmware's own printer, so that a bad argument shows; none is
// written, which would slow the runs down.
void daxo_log_print_format(DaxoLogLevel, const char* tag, const char* format, ...) {
    daxo_check(tag && format);
    va_list args;
    va_start(args, format);
    DaxoString* line = daxo_string_alloc();
    daxo_string_vprintf(line, format, args);
    daxo_string_free(line);
    va_end(args);
}

void daxo_log_puts(const char* text) {
    daxo_check(text);
}

extern "C" {

[[noreturn]] void cpu_crash_entry(const char* message) {
    stop("system stopped", message_of(message));
}

[[noreturn]] void machine_halt() {
    stop("core halted", nullptr);
}

[[noreturn]] void machine_jump(uint32_t) {
    stop("core reset", nullptr);
}

void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* pointer, size_t size);

void* __wrap_malloc(size_t size) {
    if (size == 0) stop("heap", "malloc(0)");
    return __real_malloc(size);
}

void* __wrap_calloc(size_t count, size_t size) {
    if (count == 0 || size == 0) stop("heap", "calloc of 0 bytes");
    return __real_calloc(count, size);
}

void* __wrap_realloc(void* pointer, size_t size) {
    if (size == 0) stop("heap", "realloc to 0 bytes");
    return __real_realloc(pointer, size);
}
}
