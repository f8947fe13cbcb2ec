#include "targets/k21/daxo_hal/daxo_hal_cortex.h"

#include "lib/daxo/daxo.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/chip/flash.h"
#include "targets/k21/chip/memory_map.h"
#include "targets/k21/chip/pwr.h"
#include "targets/k21/chip/system.h"

void daxo_hal_cortex_init_early() {
    COREDEBUG->DEMCR.set(COREDEBUG_DEMCR_TRCENA | COREDEBUG_DEMCR_MON_EN);
    DWT->CTRL.set(DWT_CTRL_CYCCNTENA);
    DWT->CYCCNT.write(0);

    FLASH->ACR.set(FLASH_ACR_PRFTEN);
    ICACHE->CR.clear(ICACHE_CR_WAYSEL);
    ICACHE->CR.set(ICACHE_CR_EN);
}

void daxo_hal_cortex_system_reset() {
    scb_request_reset();
}

void daxo_hal_cortex_jump(DaxoHalCortexJumpType jump_type) {
    cpu_mask_interrupts();
    SYSTICK->CTRL.write(0);
    for (size_t word = 0; word < kNvicWordCount; ++word) {
        NVIC->ICER[word].write(UINT32_MAX);
        NVIC->ICPR[word].write(UINT32_MAX);
    }

    // Without the dead-battery pull-downs a USB-C source would take the power away.
    PWR->UCPDR.clear(PWR_UCPDR_UCPD_DBDIS);
    ICACHE->CR.set(ICACHE_CR_CACHEINV);
    ICACHE->CR.clear(ICACHE_CR_EN);

    SCB->VTOR.write(daxo_hal_cortex_resolve_jump_address(jump_type));
    daxo_hal_cortex_switch(memory_at<void>(SCB->VTOR.read()));
    daxo_crash("Jump failed");
}

uint32_t daxo_hal_cortex_resolve_jump_address(DaxoHalCortexJumpType jump_type) {
    switch (jump_type) {
    case DaxoHalCortexJumpDFU: return BOOTLOADER_BASE;
    case DaxoHalCortexJumpSRAM: return SRAM_BASE;
    case DaxoHalCortexJumpFlash: return FLASH_BASE;
    }
    daxo_crash("Invalid parameter");
}

void daxo_hal_cortex_switch(void* address) {
    cpu_jump(reinterpret_cast<uintptr_t>(address));
}
