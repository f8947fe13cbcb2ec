/*
 * Both functions write to standard error and leave through `_exit`, which runs no destructors and
 * flushes no streams; the exit status is 1 for `fail` and 2 for `refuse`.
 */
#include "sim/fail.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <iterator>

namespace sim {

void fail(const char* who, const char* format, ...) {
    // Done by hand, as `_exit` would lose buffered console output.
    fflush(stdout);
    fprintf(stderr, "\nzelpora-sim: %s: ", who);
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);

    void* frames[24];
    const int count = backtrace(frames, std::size(frames));
    fprintf(stderr, "\n  called from (addr2line -Cfipe):");
    // Frame 0 is `fail` itself.
    for (int i = 1; i < count; ++i) fprintf(stderr, " %p", frames[i]);
    fprintf(stderr, "\n");
    _exit(1);
}

void refuse(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char message[512];
    vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    fprintf(stderr, "zelpora-sim: %s\n", message);
    _exit(2);
}

}  // namespace sim
