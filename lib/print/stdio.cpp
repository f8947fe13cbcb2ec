// Where the linker sends the C library's standard I/O: to the calling thread's own.
#include <cstdio>
#include <cstring>

#include "lib/daxo/core/thread.h"
#include "lib/print/format.h"

extern "C" {

void _putchar(char c) {
    daxo_thread_stdout_write(&c, 1);
}

DAXO_PRINTF(1, 0) int __wrap_vprintf(const char* format, va_list args) {
    const auto write = [](std::string_view piece, void*) {
        for (const char c : piece) _putchar(c);
    };
    return print_format(write, nullptr, format, args);
}

DAXO_PRINTF(1, 2) int __wrap_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = __wrap_vprintf(format, args);
    va_end(args);
    return length;
}

DAXO_PRINTF(3, 0)
int __wrap_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    PrintRoom room{buffer, size > 0 ? size - 1 : 0};
    const int length = print_format(print_into, &room, format, args);
    if (size > 0) *room.next = '\0';
    return length;
}

DAXO_PRINTF(3, 4) int __wrap_snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = __wrap_vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}

DAXO_PRINTF(2, 0) int __wrap_vsprintf(char* buffer, const char* format, va_list args) {
    return __wrap_vsnprintf(buffer, SIZE_MAX, format, args);
}

DAXO_PRINTF(2, 3) int __wrap_sprintf(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = __wrap_vsprintf(buffer, format, args);
    va_end(args);
    return length;
}

int __wrap_puts(const char* text) {
    const size_t length = daxo_thread_stdout_write(text, strlen(text));
    _putchar('\n');
    return static_cast<int>(length + 1);
}

int __wrap_putchar(int c) {
    _putchar(static_cast<char>(c));
    return static_cast<unsigned char>(c);
}

int __wrap_putc(int c, FILE*) {
    return __wrap_putchar(c);
}

// Every stream is the thread's own output, as for `putc`.

int __wrap_fputc(int c, FILE*) {
    return __wrap_putchar(c);
}

size_t __wrap_fwrite(const void* data, size_t size, size_t count, FILE*) {
    size_t bytes;
    if (__builtin_mul_overflow(size, count, &bytes)) return 0;
    daxo_thread_stdout_write(static_cast<const char*>(data), bytes);
    return count;
}

DAXO_PRINTF(2, 0) int __wrap_vfprintf(FILE*, const char* format, va_list args) {
    return __wrap_vprintf(format, args);
}

DAXO_PRINTF(2, 3) int __wrap_fprintf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = __wrap_vfprintf(stream, format, args);
    va_end(args);
    return length;
}

int __wrap_fflush(FILE* stream) {
    return stream == stdout ? daxo_thread_stdout_flush() : 0;
}

int __wrap_getchar() {
    char c;
    if (daxo_thread_stdin_read(&c, 1, DaxoWaitForever) == 0) return EOF;
    return static_cast<unsigned char>(c);
}

int __wrap_fgetc(FILE* stream) {
    return stream == stdin ? __wrap_getchar() : EOF;
}

int __wrap_getc(FILE* stream) {
    return __wrap_fgetc(stream);
}

}  // extern "C"
