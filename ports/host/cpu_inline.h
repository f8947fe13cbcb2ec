/// The host's half of ports/cpu.h. Include that.
#pragma once

#include "ports/host/machine.h"

#define CPU_UNCHECKED [[gnu::no_sanitize_address]]

template <typename T>
inline T cpu_load(uintptr_t address) {
    return static_cast<T>(machine_read(static_cast<uint32_t>(address), sizeof(T)));
}

template <typename T>
inline void cpu_store(uintptr_t address, T value) {
    machine_write(static_cast<uint32_t>(address), value, sizeof(T));
}

extern "C" [[noreturn]] void cpu_crash_entry(const char* message);

[[gnu::always_inline]] inline void cpu_crash(const char* message) {
    cpu_crash_entry(message);
}

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>

inline void cpu_poison(const void* start, size_t size) {
    __asan_poison_memory_region(start, size);
}
inline void cpu_unpoison(const void* start, size_t size) {
    __asan_unpoison_memory_region(start, size);
}
#else
inline void cpu_poison(const void*, size_t) {}
inline void cpu_unpoison(const void*, size_t) {}
#endif
