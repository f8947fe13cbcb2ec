#include "applications/system/updater/boot/stage_start.h"

#include "lib/daxo/daxo.h"
#include "ports/cpu.h"
#include "targets/k21/chip/memory_map.h"
#include "targets/k21/daxo_hal/daxo_hal_cortex.h"

void boot_start_stage(std::span<const uint8_t> image) {
    // The start-up stack lies at the top of RAM, above any stage.
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    daxo_check(frame < SRAM_BASE || frame >= SRAM_BASE + image.size(), "Stage covers the stack");
    cpu_mask_interrupts();
    cpu_move_image(SRAM_BASE, image.data(), image.size());
    daxo_hal_cortex_jump(DaxoHalCortexJumpSRAM);
}
