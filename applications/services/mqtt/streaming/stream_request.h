/// What a stream request from the cloud asks for.
#pragma once

#include <string_view>

#include "applications/services/state_publisher/state_publisher.h"
#include "lib/daxo/duration.h"

/// {"message_limits": {"max_count": n, "interval_s": s}}: at most n messages in each s seconds.
/// Anything else, and a count of 0, is no limit. Values too large for the limit take its largest.
RateLimiterLimit parse_rate_limit(std::string_view payload);

/// How long a stream lasts that is not asked for again: the request's expiry, at most as long as
/// a timer can run.
daxo::Milliseconds mqtt_streaming_expiry(uint32_t expiry_interval_s);
