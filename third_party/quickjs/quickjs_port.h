/* What the engine asks of the firmware, in place of the C library's clock, zone and assert. */
#ifndef QUICKJS_PORT_H
#define QUICKJS_PORT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Milliseconds since 1970, from the device clock. */
double js_port_current_time(void);

/* The offset of the device's zone from UTC at that moment, in milliseconds (east is positive). */
int32_t js_port_local_tza(double unix_ms);

/* A failed engine assertion: the engine's state is lost, so this never returns. */
void js_port_assert_failed(const char* expression, const char* file, int line)
    __attribute__((noreturn));

#ifdef __cplusplus
}
#endif

#undef assert
#ifdef NDEBUG
#define assert(expression) ((void)0)
#else
#define assert(expression) \
    ((expression) ? (void)0 : js_port_assert_failed(#expression, __FILE__, __LINE__))
#endif

#endif
