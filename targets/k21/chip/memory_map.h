/// Where the chip's memories and its factory-programmed words are.
#pragma once

#include "targets/k21/chip/register.h"

inline constexpr uint32_t FLASH_BASE = 0x08000000;
inline constexpr uint32_t FLASH_MAX_SIZE = 4 * 1024 * 1024;
inline constexpr uint32_t BOOTLOADER_BASE = 0x0BF90000;
inline constexpr uint32_t OTP_BASE = 0x0BFA0000;
inline constexpr uint32_t OTP_SIZE = 512;
inline constexpr uint32_t UID_BASE = 0x0BFA0700;
inline constexpr uint32_t UID_SIZE = 12;
inline constexpr uint32_t FLASHSIZE_BASE = 0x0BFA07A0;  ///< 16 bits, in KiB.
inline constexpr uint32_t SRAM_BASE = 0x20000000;
inline constexpr uint32_t PERIPH_BASE = 0x40000000;
inline constexpr uint32_t BKPSRAM_BASE = 0x40036400;
inline constexpr uint32_t BKPSRAM_SIZE = 2048;

/// The memory at a fixed address. The inverse of `bus_address`.
template <typename T>
T* memory_at(uint32_t address) {
    return reinterpret_cast<T*>(uintptr_t{address});
}
