/// The hand-over to the update stage: a separate program that applies an update and then resets.
///
/// The pointer file on "/ext" names a manifest; the manifest names the stage and its CRC-32. The
/// stage is loaded into RAM, checked, copied to the start of SRAM and entered through its vector
/// table, with interrupts masked and no driver running.
#pragma once

/// Before the kernel runs, from `main` only. Runs the card and the file system without the kernel.
/// Returns, with everything it took given back, only when the hand-over failed; it says nothing,
/// as no log exists yet.
void platform_boot_to_update();
