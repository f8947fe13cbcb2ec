#include "applications/services/state_publisher/rate_limiter.h"

#include "lib/daxo/daxo.h"

RateLimiter rate_limiter_init(RateLimiterLimit limit) {
    return {limit, 0, 0, false};
}

void rate_limiter_set_limit(RateLimiter* instance, RateLimiterLimit limit) {
    daxo_check(instance);
    instance->limit = limit;
}

bool rate_limiter_set_paused(RateLimiter* instance, bool paused) {
    daxo_check(instance);
    const bool was_paused = instance->paused;
    instance->paused = paused;
    return was_paused;
}

uint32_t rate_limiter_send_if_allowed(RateLimiter* instance, int64_t now, RateLimiterSendCb send,
                                      void* context, bool heartbeat) {
    daxo_check(instance && send);
    if (instance->paused) return kRateLimiterNoWait;

    const int64_t period = instance->limit.period_ms;
    if (now - instance->last_tick_ms < period) {
        if (instance->sent_since_last_tick >= instance->limit.max_packet_count) {
            return static_cast<uint32_t>(instance->last_tick_ms + period - now);
        }
    } else {
        instance->last_tick_ms = now;
        instance->sent_since_last_tick = 0;
    }

    if (send(context, heartbeat)) ++instance->sent_since_last_tick;
    return kRateLimiterNoWait;
}
