/// Memory protection: the null region, the stack guard and the uncached backup SRAM.
#pragma once

#include <cstdint>

enum DaxoHalMpuRegion : unsigned {
    DaxoHalMpuRegionNull,
    DaxoHalMpuRegionStack,  ///< Belongs to the kernel's task switch.
    DaxoHalMpuRegionBkpSram,
};

/// Addresses below this one fault when they are written or executed.
inline constexpr uint32_t kDaxoHalMpuNullRegionSize = 0x100000;

void daxo_hal_mpu_init_early();
void daxo_hal_mpu_enable();
void daxo_hal_mpu_disable();

/// `address` and `size` are multiples of 32 and `size` is not 0, or the system stops.
void daxo_hal_mpu_protect_read_only(DaxoHalMpuRegion region, uint32_t address, uint32_t size);
void daxo_hal_mpu_protect_no_access(DaxoHalMpuRegion region, uint32_t address, uint32_t size);
void daxo_hal_mpu_configure_bkpsram(DaxoHalMpuRegion region, uint32_t address, uint32_t size);

/// Makes the first 32 aligned bytes of a stack read-only. The kernel calls it on every task switch
/// with the lowest address of the new task's stack.
extern "C" void daxo_hal_mpu_set_stack_protection(uint32_t* stack_pointer);
