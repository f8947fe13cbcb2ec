/// The handlers of processor faults and of failing crystals.
#include <span>

#include "lib/daxo/daxo.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/chip/rcc.h"
#include "targets/k21/daxo_hal/daxo_hal_cortex.h"
#include "targets/k21/daxo_hal/daxo_hal_mpu.h"
#include "targets/k21/daxo_hal/vectors.h"

namespace {

constexpr char kTag[] = "DaxoHalInterrupt";

struct Cause {
    uint32_t flag;
    const char* text;
};

constexpr Cause kMemoryCauses[] = {
    {SCB_CFSR_MLSPERR, "lazy stacking for exception entry"},
    {SCB_CFSR_MSTKERR, "stacking for exception entry"},
    {SCB_CFSR_MUNSTKERR, "unstacking for exception return"},
    {SCB_CFSR_DACCVIOL, "data access violation"},
    {SCB_CFSR_IACCVIOL, "instruction access violation"},
};

constexpr Cause kBusCauses[] = {
    {SCB_CFSR_LSPERR, "lazy stacking for exception entry"},
    {SCB_CFSR_STKERR, "stacking for exception entry"},
    {SCB_CFSR_UNSTKERR, "unstacking for exception return"},
    {SCB_CFSR_IMPRECISERR, "imprecise data access"},
    {SCB_CFSR_PRECISERR, "precise data access"},
    {SCB_CFSR_IBUSERR, "instruction"},
};

constexpr Cause kUsageCauses[] = {
    {SCB_CFSR_DIVBYZERO, "division by zero"},
    {SCB_CFSR_UNALIGNED, "unaligned access"},
    {SCB_CFSR_STKOF, "stack overflow"},
    {SCB_CFSR_NOCP, "no coprocessor"},
    {SCB_CFSR_INVPC, "invalid PC"},
    {SCB_CFSR_INVSTATE, "invalid state"},
    {SCB_CFSR_UNDEFINSTR, "undefined instruction"},
};

constexpr char kNullDereference[] = " -- NULL pointer dereference";

void print_causes(const char* title, std::span<const Cause> causes) {
    daxo_log_puts("\r\n\033[0;31m");
    daxo_log_puts(title);
    daxo_log_puts("\r\n");
    for (const Cause& cause : causes) {
        if (!SCB->CFSR.any(cause.flag)) continue;
        daxo_log_puts(" - ");
        daxo_log_puts(cause.text);
        daxo_log_puts("\r\n");
    }
}

void print_address(uint32_t address) {
    daxo_log_puts(" -- at 0x");
    daxo_log_puthex32(address);
    daxo_log_puts("\r\n");
}

}  // namespace

void HardFault_Handler() {
    daxo_crash("HardFault");
}

void MemManage_Handler() {
    print_causes("Mem fault:", kMemoryCauses);
    if (SCB->CFSR.any(SCB_CFSR_MMARVALID)) {
        const uint32_t address = SCB->MMFAR.read();
        print_address(address);
        daxo_log_puts(address < kDaxoHalMpuNullRegionSize
                          ? kNullDereference
                          : " -- MPU fault, possibly stack overflow");
    }
    daxo_log_puts("\033[0m\r\n");
    daxo_crash("MemManage");
}

void BusFault_Handler() {
    print_causes("Bus fault:", kBusCauses);
    if (SCB->CFSR.any(SCB_CFSR_BFARVALID)) {
        const uint32_t address = SCB->BFAR.read();
        print_address(address);
        if (address == 0) daxo_log_puts(kNullDereference);
    }
    daxo_log_puts("\033[0m\r\n");
    daxo_crash("BusFault");
}

void UsageFault_Handler() {
    print_causes("Usage fault", kUsageCauses);
    daxo_log_puts("\033[0m");
    daxo_crash("UsageFault");
}

void FPU_IRQHandler() {
    daxo_crash("FpuFault");
}

void NMI_Handler() {
    if (!RCC->CIFR.any(RCC_CIFR_CSSF)) return;
    RCC->CICR.write(RCC_CICR_CSSC);
    DAXO_LOG_E(kTag, "HSE CSS fired: resetting system");
    daxo_hal_cortex_system_reset();
}

void TAMP_IRQHandler() {
    if (!RCC->BDCR.any(RCC_BDCR_LSECSSD)) return;
    RCC->BDCR.clear(RCC_BDCR_LSECSSON);
    if (!RCC->BDCR.any(RCC_BDCR_LSERDY)) {
        DAXO_LOG_E(kTag, "LSE CSS fired: resetting system");
        daxo_hal_cortex_system_reset();
    }
    DAXO_LOG_E(kTag, "LSE CSS fired: but LSE is alive");
    RCC->BDCR.set(RCC_BDCR_LSECSSON);
}
