// Where the linker sends the C library's heap and failure calls; see `wrapped_symbols.txt`.
#include <cstring>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/memmgr.h"

extern "C" {

void* __wrap_malloc(size_t size) {
    return pvPortMalloc(size);
}

void __wrap_free(void* pointer) {
    vPortFree(pointer);
}

void* __wrap_calloc(size_t count, size_t size) {
    size_t product;
    return pvPortMalloc(__builtin_mul_overflow(count, size, &product) ? SIZE_MAX : product);
}

void* __wrap_realloc(void* pointer, size_t size) {
    return memmgr_realloc(pointer, size);
}

char* __wrap_strndup(const char* text, size_t max_length) {
    daxo_check(text);
    const size_t length = strnlen(text, max_length);
    return static_cast<char*>(memcpy(pvPortMalloc(length + 1), text, length));
}

char* __wrap_strdup(const char* text) {
    daxo_check(text);
    return __wrap_strndup(text, strlen(text));
}

// The forms that newlib calls from within itself.

void* __wrap__malloc_r(void*, size_t size) {
    return __wrap_malloc(size);
}

void __wrap__free_r(void*, void* pointer) {
    __wrap_free(pointer);
}

void* __wrap__calloc_r(void*, size_t count, size_t size) {
    return __wrap_calloc(count, size);
}

void* __wrap__realloc_r(void*, void* pointer, size_t size) {
    return __wrap_realloc(pointer, size);
}

[[noreturn]] void __wrap_abort() {
    daxo_crash("AbortHandler");
}

// `assert` in newlib, and in glibc.

[[noreturn]] void __wrap___assert_func(const char*, int, const char*, const char* expression) {
    daxo_crash(expression);
}

[[noreturn]] void __wrap___assert_fail(const char* expression, const char*, unsigned, const char*) {
    daxo_crash(expression);
}

// The firmware never exits, so there is nothing to register.

int __wrap___cxa_atexit(void (*)(void*), void*, void*) {
    return 0;
}

int __wrap___aeabi_atexit(void*, void (*)(void*), void*) {
    return 0;
}

}  // extern "C"
