// What lwIP would take from a C library: memory, random numbers and diagnostics.
#include <lwip/opt.h>

#include <cstdarg>
#include <cstdlib>

#include "lib/daxo/daxo.h"

void* lwip_glue_allocate_heap() {
    constexpr size_t kEndMarkersAndAlignment = 64;
    return malloc(MEM_SIZE + kEndMarkersAndAlignment);
}

uint32_t lwip_glue_rand() {
    return rand();
}

void lwip_glue_log(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const daxo::String text{daxo_string_alloc_vprintf(format, arguments)};
    va_end(arguments);

    daxo_string_trim(text, "\r\n");
    if (!daxo_string_empty(text)) DAXO_LOG_D("LwipGlue", "%s", text.c_str());
}

void lwip_glue_crash(const char* message) {
    daxo_crash(message);
}
