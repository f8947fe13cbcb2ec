#include "applications/system/updater/boot_to_update.h"

// This firmware has no update stage to hand over to, so every attempt fails.
void platform_boot_to_update() {}
