/// Holds a transport to at most so many messages in each window of time.
#pragma once

#include <cstdint>

#include "applications/services/state_publisher/state_publisher.h"

/// Nothing is held back: no retry is needed.
inline constexpr uint32_t kRateLimiterNoWait = UINT32_MAX;

struct RateLimiter {
    RateLimiterLimit limit;
    int64_t last_tick_ms;  ///< Start of the current window, on the monotonic clock.
    uint32_t sent_since_last_tick;
    bool paused;
};

/// Sends and tells whether it did: a send with nothing to say sends nothing and is not counted.
using RateLimiterSendCb = bool (*)(void* context, bool heartbeat);

RateLimiter rate_limiter_init(RateLimiterLimit limit);

/// The window that has begun runs on, with its count.
void rate_limiter_set_limit(RateLimiter* instance, RateLimiterLimit limit);

/// Returns the previous value.
bool rate_limiter_set_paused(RateLimiter* instance, bool paused);

/// Calls `send` unless the limit or the pause holds it back. Returns the milliseconds until the
/// next attempt may succeed, or `kRateLimiterNoWait`. `now` is in milliseconds of a clock that
/// never steps back.
uint32_t rate_limiter_send_if_allowed(RateLimiter* instance, int64_t now, RateLimiterSendCb send,
                                      void* context, bool heartbeat);
