/// The audio output: a ring of 16-bit mono samples, played over and over at about 44.1 kHz, and the
/// amplifier's power. The two are independent.
#pragma once

#include <cstdint>

/// The half that the event names has been sent and may be refilled. A half that is not refilled in
/// time is played again.
enum DaxoHalSaiEvent : unsigned {
    DaxoHalSaiEventHalfTransfer,
    DaxoHalSaiEventTransferComplete,
};

/// Runs in the interrupt.
using DaxoHalSaiCallback = void (*)(DaxoHalSaiEvent event, void* context);

/// False, with the output left unconfigured, when the interface cannot be stopped.
bool daxo_hal_sai_init();

/// `buffer_depth` is in samples, from 1 to 32,767. The ring stays the caller's and must outlive the
/// playing. Call both while the output is stopped.
void daxo_hal_sai_set_buffer(const int16_t* buffer, uint32_t buffer_depth);
void daxo_hal_sai_set_callback(DaxoHalSaiCallback callback, void* context);

/// Plays from the ring's start. Without a ring, or while playing, it stops the system.
void daxo_hal_sai_start();
void daxo_hal_sai_stop();

/// Masks interrupts for some 16 ms.
void daxo_hal_sai_enable_amplifier();
void daxo_hal_sai_disable_amplifier();
