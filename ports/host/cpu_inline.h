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

inline void cpu_mark_work(const char* mark) {
    machine_mark_work(mark);
}

extern "C" [[noreturn]] void cpu_crash_entry(const char* message);

[[gnu::always_inline]] inline void cpu_crash(const char* message) {
    cpu_crash_entry(message);
}

// 64-bit values and pointers; x86-64 frames are 2 to 3.3 times the chip's, and ASan's red zones
// double them again.
inline constexpr CpuScale kCpuDataScale{3, 2};
#ifdef __SANITIZE_ADDRESS__
inline constexpr CpuScale kCpuStackScale{8, 1};
#else
inline constexpr CpuScale kCpuStackScale{4, 1};
#endif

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
