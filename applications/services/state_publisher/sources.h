/// Where each kind of update comes from, how it is filled, and the complete snapshot.
#pragma once

#include <vector>

#include "applications/services/state_publisher/publisher.h"

struct StateSources;

/// Opens the source services, waiting for each, and follows them. Once, on the service thread.
StateSources* state_publisher_subscribe(StatePublisher* instance);

/// Reads the values that the fetch flags ask for, in their order, and files each for all
/// transports. On the fetch thread: the services may make it wait.
void state_publisher_store(StateSources* sources, uint32_t fetch_flags);

/// The streamer's frame callback: a frame update for exactly those classes.
void screen_streamer_callback(GuiDisplayId display, const ScreenStreamerFrame* frame,
                              uint8_t stream_flags, void* context);

/// The whole state, as 11 updates, or 12 when the Bluetooth state can be read. On the caller's
/// thread, which may have to wait for the services.
std::vector<SharedStateUpdate> state_publisher_collect_all(StateSources* sources);
