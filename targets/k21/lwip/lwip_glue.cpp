// What lwIP would take from a C library: memory, random numbers and diagnostics.
#include <lwip/opt.h>

#include <cstdarg>
#include <cstdlib>

#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_random.h"

void* lwip_glue_allocate_heap() {
    constexpr size_t kEndMarkersAndAlignment = 64;
    return malloc(MEM_SIZE + kEndMarkersAndAlignment);
}

// The stack's numbers that an off-path peer must not guess, such as DNS queries' ids and source
// ports, come from the hardware generator: the C library's follows from a few of its numbers, and
// DHCP broadcasts some of them.
uint32_t lwip_glue_rand() {
    return daxo_hal_random_get();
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
