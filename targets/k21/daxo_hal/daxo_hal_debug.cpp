#include "targets/k21/daxo_hal/daxo_hal_debug.h"

#include "targets/k21/chip/system.h"

void daxo_hal_debug_enable() {
    DBGMCU->CR.set(DBGMCU_CR_DBG_STOP | DBGMCU_CR_DBG_STANDBY);
}

void daxo_hal_debug_disable() {
    DBGMCU->CR.clear(DBGMCU_CR_DBG_STOP | DBGMCU_CR_DBG_STANDBY);
}
