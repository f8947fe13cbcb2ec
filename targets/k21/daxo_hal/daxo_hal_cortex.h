/// The processor core: its caches and counters, reset, and the jump into another image.
#pragma once

#include <cstdint>

enum DaxoHalCortexJumpType : unsigned {
    DaxoHalCortexJumpDFU,  ///< The chip's built-in boot loader.
    DaxoHalCortexJumpSRAM,
    DaxoHalCortexJumpFlash,
};

/// Starts the cycle counter, flash prefetch and the instruction cache.
void daxo_hal_cortex_init_early();

[[noreturn]] void daxo_hal_cortex_system_reset();

/// Silences every interrupt and hands the processor to another image.
[[noreturn]] void daxo_hal_cortex_jump(DaxoHalCortexJumpType jump_type);

/// The address of the target's vector table.
uint32_t daxo_hal_cortex_resolve_jump_address(DaxoHalCortexJumpType jump_type);

/// Takes stack and entry point from the vector table at `address`, with no clean-up.
[[noreturn]] void daxo_hal_cortex_switch(void* address);
