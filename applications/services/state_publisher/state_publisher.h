/// The state stream: the device's state as protocol buffer messages (the `KVZ.State.State` of the
/// .proto files beside this), handed to the transports that registered.
///
/// A transport registers with a frame interval, a rate limit and a callback. From then on it gets a
/// message whenever something has changed that it has not seen, within its rate limit, and at least
/// a heartbeat (a `State` with only its timestamp) every 991 ms. Each message holds exactly what
/// the transport has not yet received: only the newest value of each kind, and every input event.
///
/// The registration calls take any thread, from within a transport's callback too. A handle is only
/// valid between its `state_publisher_add_transport` and its `state_publisher_del_transport`; any
/// other stops the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "applications/services/state_publisher/proto/error.pb.h"
#include "applications/services/state_publisher/shared_bytes.h"
#include "lib/daxo/core/base.h"

struct StatePublisher;

inline constexpr char RECORD_STATE_PUBLISHER[] = "state_publisher";

/// A set of transport classes: the bit of a class is 1 shifted left by its number.
enum StreamFlag : uint8_t {
    StreamFlagWebSocket = 1,
    StreamFlagBLE = 2,
    StreamFlagMQTT = 4,
    StreamFlagAll = 7,
};
DAXO_FLAGS(StreamFlag);

enum StatePublisherTransportClass : uint8_t {
    StatePublisherTransportClassWebSocket,
    StatePublisherTransportClassBLE,
    StatePublisherTransportClassMQTT,
    StatePublisherTransportClassMax,
};

/// The transport's slot, 0 to 15.
using StatePublisherTransportHandle = size_t;

/// What callers keep for "no transport". The publisher never returns it.
inline constexpr StatePublisherTransportHandle kStatePublisherNoTransport = SIZE_MAX;

/// At most `max_packet_count` messages in each window of `period_ms`. A period of 0 is no limit.
struct RateLimiterLimit {
    uint32_t period_ms;
    uint32_t max_packet_count;
};

/// Gets one encoded `KVZ.State.State`, on the publisher's thread with the transports lock held, so
/// it returns soon. The message is not to be changed.
/// To keep it past the call, take a reference with `shared_byte_array_retain` and release it once
/// the message has gone out.
using StatePublisherPublishCb = void (*)(const SharedByteArray_t* data, void* context);

/// Takes the first free slot of 16; a 17th transport stops the system. The front display's picture
/// goes to this class at most once per `frame_interval_ms`, and at once after this call.
StatePublisherTransportHandle state_publisher_add_transport(
    StatePublisher* instance, StatePublisherTransportClass transport_class,
    uint32_t frame_interval_ms, RateLimiterLimit rate_limit, StatePublisherPublishCb cb,
    void* context);

/// Frees the slot and forgets what waited for it. No callback of it runs once this has returned.
void state_publisher_del_transport(StatePublisher* instance, StatePublisherTransportHandle handle);

/// Replaces the limit. The window that has begun runs on, with its count.
void state_publisher_set_rate_limit(StatePublisher* instance, StatePublisherTransportHandle handle,
                                    RateLimiterLimit rate_limit);

/// A paused transport gets nothing; what changes meanwhile waits for it (the newest value of each
/// kind, and up to 128 input events). Resuming sends what waited at once.
void state_publisher_set_paused(StatePublisher* instance, StatePublisherTransportHandle handle,
                                bool paused);

/// Has the whole state, with a picture of the front display, gathered on the publisher's thread and
/// handed to the transport's callback soon, outside its rate limit (after a pause, once resumed).
/// Returns at once. Asking again before it has been handed over adds nothing.
void state_publisher_send_complete_snapshot(StatePublisher* instance,
                                            StatePublisherTransportHandle handle);

/// A `State` with the present timestamp and only an error, for a client that is turned away. On
/// failure `buf` is left empty.
bool state_publisher_serialize_error_message(ByteArray_t* buf, KVZ_Error_Severity severity,
                                             KVZ_Error_Cause cause);
