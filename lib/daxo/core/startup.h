/// The runtime's own start. For the boot code only.
#pragma once

/// Creates the thread reclaim queue, the log and the record registry. Before the scheduler.
void daxo_init();

/// Starts the scheduler. Returns only if the kernel stops.
void daxo_run();

/// Reclaims finished threads in the calling thread, for ever.
[[noreturn]] void daxo_background();
