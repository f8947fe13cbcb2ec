/// The Cortex-M33's half of ports/cpu.h. Include that.
#pragma once

#define CPU_UNCHECKED

template <typename T>
[[gnu::always_inline]] inline T cpu_load(uintptr_t address) {
    return *reinterpret_cast<const volatile T*>(address);
}

template <typename T>
[[gnu::always_inline]] inline void cpu_store(uintptr_t address, T value) {
    *reinterpret_cast<volatile T*>(address) = value;
}

[[gnu::always_inline]] inline void cpu_crash(const char* message) {
    // r12 is the one register that the report does not show.
    register const char* in_r12 asm("r12") = message;
    asm volatile("bl cpu_crash_entry" : : "r"(in_r12) : "memory");
    __builtin_unreachable();
}

// IPSR is read on every allocation, PRIMASK by each kernel call that may come from an interrupt.
[[gnu::always_inline]] inline bool cpu_interrupts_masked() {
    uint32_t primask;
    asm volatile("mrs %0, primask" : "=r"(primask));
    return primask != 0;
}

[[gnu::always_inline]] inline uint32_t cpu_active_exception() {
    uint32_t ipsr;
    asm volatile("mrs %0, ipsr" : "=r"(ipsr));
    return ipsr;
}

inline void cpu_poison(const void*, size_t) {}
inline void cpu_unpoison(const void*, size_t) {}

inline void cpu_mark_work(const char*) {}

inline constexpr CpuScale kCpuDataScale{1, 1};
inline constexpr CpuScale kCpuStackScale{1, 1};
