/// The pool of general-purpose DMA channels. `targets/k21/chip/gpdma.h` programs them.
#pragma once

#include <cstdint>

void daxo_hal_dma_init_early();
void daxo_hal_dma_deinit_early();

/// Hands out the highest free channel of 11 to 0, reset and with an empty interrupt slot. False
/// when none is free. Callable from threads and interrupts.
bool daxo_hal_dma_allocate_gpdma_channel(uint32_t* gpdma_channel);

/// Resets a channel that the caller allocated, empties its slot and returns it to the pool.
void daxo_hal_dma_free_gpdma_channel(uint32_t gpdma_channel);

/// The `DaxoHalInterruptId` of an allocated channel; any other stops the system.
uint32_t daxo_hal_dma_get_gpdma_interrupt_id(uint32_t gpdma_channel);
