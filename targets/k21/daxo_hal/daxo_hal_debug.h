/// Whether a debugger stays connected in the Stop and Standby modes.
#pragma once

void daxo_hal_debug_enable();
void daxo_hal_debug_disable();
