/// The Cortex-M33's mask functions of ports/portmacro.h, as instructions in place: they run on
/// every allocation and every critical section. Include portmacro.h.
#pragma once

__attribute__((always_inline)) static inline uint32_t port_raise_mask(void) {
    uint32_t previous;
    __asm__ __volatile__("mrs %0, basepri\n msr basepri_max, %1\n dsb\n isb"
                         : "=&r"(previous)
                         : "r"(configMAX_SYSCALL_INTERRUPT_PRIORITY)
                         : "memory");
    return previous;
}

__attribute__((always_inline)) static inline uint32_t port_hold_switch(void) {
    uint32_t previous;
    // BASEPRI_MAX takes a level only if it is more urgent than the mask in place, and ignores 0.
    __asm__ __volatile__("mrs %0, basepri\n msr basepri_max, %1\n isb"
                         : "=&r"(previous)
                         : "r"(port_switch_level)
                         : "memory");
    return previous;
}

__attribute__((always_inline)) static inline void port_restore_mask(uint32_t mask) {
    __asm__ __volatile__("msr basepri, %0\n isb" : : "r"(mask) : "memory");
}
