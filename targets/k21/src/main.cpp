#include "applications/system/updater/boot/boot_to_update.h"
#include "lib/daxo/core/startup.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "targets/k21/src/pellarn.h"

namespace {

constexpr uint32_t kInitStackBytes = 4096;
constexpr uint32_t kUpdateDelayMs = 200;

/// Runs below every service, so each sets itself up until it first waits before the next starts.
int32_t init_task(void*) {
    daxo_hal_init();
    pellarn_init();
    daxo_thread_set_current_priority(DaxoThreadPriorityHighest);
    daxo_background();
}

[[noreturn]] void boot_to_update() {
    daxo_delay_ms(kUpdateDelayMs);
    // First, so that a hand-over which fails or hangs ends in a normal boot.
    daxo_hal_nvm_set_boot_mode(DaxoHalNvmBootModeNormal);
    platform_boot_to_update();
    daxo_hal_power_reset();
}

}  // namespace

void firmware_main() {
    daxo_init();
    daxo_hal_init_early();

    DaxoThread* init = daxo_thread_alloc_ex("Init", kInitStackBytes, init_task, nullptr);
    daxo_thread_set_priority(init, DaxoThreadPriorityInit);

    if (daxo_hal_nvm_get_boot_mode() == DaxoHalNvmBootModeUpdate) boot_to_update();

    daxo_thread_start(init);
    daxo_run();
    daxo_crash("Kernel is Dead");
}

bool daxo_crash_handler(bool debugger_attached) {
    return !debugger_attached && !daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug);
}
