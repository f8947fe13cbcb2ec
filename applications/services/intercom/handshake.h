/// How the link starts, before any frame flows.
#pragma once

struct DaxoHalSerialHandle;

/// Resets the co-processor into its application.
void intercom_reset_other_side();

/// Waits for the co-processor to show up and has it repeat the version text, all within two
/// seconds. Logs why it failed. The port must not be using DMA yet.
bool intercom_sync_serial(DaxoHalSerialHandle* serial);
