#include "targets/k21/daxo_hal/daxo_hal_mpu.h"

#include "lib/daxo/daxo.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/chip/memory_map.h"

namespace {

constexpr char kTag[] = "MPU";

enum AttributeSlot : uint32_t { kSlotNoAccess, kSlotReadOnly, kSlotUncached };
constexpr uint32_t kAttributeDevice = 0x00;
constexpr uint32_t kAttributeUncached = 0x44;

void set_region(DaxoHalMpuRegion region, uint32_t address, uint32_t size, uint32_t access,
                AttributeSlot slot) {
    daxo_assert(address % kMpuGranule == 0 && size % kMpuGranule == 0 && size != 0);
    daxo_hal_mpu_disable();
    MPU->RNR.write(region);
    MPU->RBAR.write(address | access);
    MPU->RLAR.write((address + size - kMpuGranule) | MPU_RLAR_ATTRINDX(slot) | MPU_RLAR_EN);
    daxo_hal_mpu_enable();
}

void write_control(uint32_t value) {
    cpu_memory_barrier();
    MPU->CTRL.write(value);
    cpu_synchronize();
}

}  // namespace

void daxo_hal_mpu_init_early() {
    MPU->MAIR0.write(kAttributeDevice << (8 * kSlotNoAccess) |
                     kAttributeDevice << (8 * kSlotReadOnly) |
                     kAttributeUncached << (8 * kSlotUncached));
    daxo_hal_mpu_protect_no_access(DaxoHalMpuRegionNull, 0, kDaxoHalMpuNullRegionSize);
    daxo_hal_mpu_configure_bkpsram(DaxoHalMpuRegionBkpSram, BKPSRAM_BASE, BKPSRAM_SIZE);
    DAXO_LOG_I(kTag, "Initialization successful");
}

void daxo_hal_mpu_enable() {
    write_control(MPU_CTRL_ENABLE | MPU_CTRL_PRIVDEFENA);
}

void daxo_hal_mpu_disable() {
    write_control(0);
}

void daxo_hal_mpu_protect_read_only(DaxoHalMpuRegion region, uint32_t address, uint32_t size) {
    set_region(region, address, size, MPU_RBAR_READ_ONLY | MPU_RBAR_UNPRIVILEGED, kSlotReadOnly);
}

void daxo_hal_mpu_protect_no_access(DaxoHalMpuRegion region, uint32_t address, uint32_t size) {
    set_region(region, address, size, MPU_RBAR_READ_ONLY | MPU_RBAR_XN, kSlotNoAccess);
}

void daxo_hal_mpu_configure_bkpsram(DaxoHalMpuRegion region, uint32_t address, uint32_t size) {
    set_region(region, address, size, MPU_RBAR_UNPRIVILEGED | MPU_RBAR_XN, kSlotUncached);
}

void daxo_hal_mpu_set_stack_protection(uint32_t* stack_pointer) {
    const uint32_t guard = (bus_address(stack_pointer) + kMpuGranule - 1) & ~(kMpuGranule - 1);
    daxo_hal_mpu_protect_read_only(DaxoHalMpuRegionStack, guard, kMpuGranule);
}
