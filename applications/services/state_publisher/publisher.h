/// What the state sources and the screen streamer call of the publisher.
#pragma once

#include "applications/services/state_publisher/screen_streamer.h"
#include "applications/services/state_publisher/state_publisher.h"
#include "applications/services/state_publisher/state_update.h"

/// Bits of the fetch thread's event flag: each asks it to read one slow value.
enum FetchFlag : uint32_t {
    FetchFlagPowerEvent = 1 << 0,
    FetchFlagAudioEvent = 1 << 1,
    FetchFlagMatterEvent = 1 << 2,
    FetchFlagUpdaterCheckEvent = 1 << 3,
    FetchFlagVeskTimer = 1 << 4,
    FetchFlagVeskTimerProfiles = 1 << 5,
    FetchFlagAutoupdateEvent = 1 << 6,
    FetchFlagBle = 1 << 7,
    FetchFlagAll = 0xFF,
};

/// Queues the update for the service thread, which files it and sends. Any thread; never waits. A
/// full queue loses the update.
void state_publisher_schedule_state_update(StatePublisher* instance, KVZ_State_StateUpdate* update,
                                           StreamFlag flags);

/// Files the update at once into every transport of `flags`, taking it over. Any thread.
void state_publisher_store_state_update(StatePublisher* instance, KVZ_State_StateUpdate* update,
                                        StreamFlag flags);

/// Has the fetch thread read these values. Any thread; never waits.
void state_publisher_request_fetch(StatePublisher* instance, uint32_t fetch_flags);

/// The front display's streamer.
ScreenStreamer* state_publisher_get_screen_streamer(StatePublisher* instance);
