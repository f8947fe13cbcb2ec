#include "targets/k21/daxo_hal/daxo_hal_dma.h"

#include "lib/daxo/daxo.h"
#include "targets/k21/chip/gpdma.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"
#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"

namespace {

/// Channels 12 to 15 can do two-dimensional transfers, and are never handed out.
constexpr uint32_t kPoolSize = 12;

bool allocated[GPDMA_CHANNEL_COUNT];

DaxoHalInterruptId interrupt_of(uint32_t channel) {
    daxo_check(channel < GPDMA_CHANNEL_COUNT, "Invalid argument");
    return static_cast<DaxoHalInterruptId>(DaxoHalInterruptIdGPDMA1Channel0 + channel);
}

void clean(uint32_t channel) {
    daxo_hal_interrupt_set_isr(interrupt_of(channel), nullptr, nullptr);
    dma_reset(gpdma_channel(channel));
}

}  // namespace

void daxo_hal_dma_init_early() {
    daxo_hal_bus_enable(DaxoHalBusGPDMA1);
    daxo_hal_bus_enable(DaxoHalBusLPDMA1);
}

void daxo_hal_dma_deinit_early() {
    daxo_hal_bus_disable(DaxoHalBusGPDMA1);
    daxo_hal_bus_disable(DaxoHalBusLPDMA1);
}

bool daxo_hal_dma_allocate_gpdma_channel(uint32_t* gpdma_channel) {
    daxo::CriticalSection critical;
    for (uint32_t channel = kPoolSize; channel-- > 0;) {
        if (allocated[channel]) continue;
        allocated[channel] = true;
        clean(channel);
        *gpdma_channel = channel;
        return true;
    }
    return false;
}

void daxo_hal_dma_free_gpdma_channel(uint32_t gpdma_channel) {
    clean(gpdma_channel);
    // Last, or the clean-up could hit the channel's next owner.
    allocated[gpdma_channel] = false;
}

uint32_t daxo_hal_dma_get_gpdma_interrupt_id(uint32_t gpdma_channel) {
    daxo_check(gpdma_channel < GPDMA_CHANNEL_COUNT, "Invalid GPDMA channel");
    daxo_check(allocated[gpdma_channel], "GPDMA channel is not allocated");
    return interrupt_of(gpdma_channel);
}
