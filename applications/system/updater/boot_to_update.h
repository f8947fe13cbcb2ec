#pragma once

/// Hands the processor over to the update stage. Before the scheduler only. Returns when the
/// hand-over failed.
void platform_boot_to_update();
