/*
 * Turns the limits and the expiry of a stream request into the units that the publisher and the
 * timer take. A payload without two usable numbers gives {0, 0}, which stands for no limit.
 */
#include "applications/services/mqtt/streaming/stream_request.h"

#include <cmath>
#include <limits>

#include "lib/toolbox/json.h"

namespace {

/// Rounded to the nearest; saturated, since a JSON number may be far beyond the field.
uint32_t to_field(double value) {
    constexpr double kLargest = std::numeric_limits<uint32_t>::max();
    return value >= kLargest ? UINT32_MAX : static_cast<uint32_t>(std::lround(value));
}

// The request's limits are an object in the message's.
constexpr size_t kRequestDepth = 2;

}  // namespace

RateLimiterLimit parse_rate_limit(std::string_view payload) {
    const JsonDocument document = json_parse(payload, kRequestDepth);
    // cJSON's lookups return null for a null object, so a missing "message_limits" falls through
    // to the one type check below.
    const cJSON* limits = cJSON_GetObjectItemCaseSensitive(document, "message_limits");
    const cJSON* count = cJSON_GetObjectItemCaseSensitive(limits, "max_count");
    const cJSON* interval = cJSON_GetObjectItemCaseSensitive(limits, "interval_s");
    if (!cJSON_IsNumber(count) || !cJSON_IsNumber(interval)) return {0, 0};
    const double count_value = cJSON_GetNumberValue(count);
    const double interval_value = cJSON_GetNumberValue(interval);
    // Negated comparisons refuse NaN as well as negative numbers.
    if (!(count_value >= 0) || !(interval_value >= 0)) return {0, 0};

    const uint32_t max_packet_count = to_field(count_value);
    // Tested after rounding, so a count of 0.4 is no limit too.
    if (max_packet_count == 0) return {0, 0};
    return {.period_ms = to_field(interval_value * 1000), .max_packet_count = max_packet_count};
}

daxo::Milliseconds mqtt_streaming_expiry(uint32_t expiry_interval_s) {
    constexpr uint32_t kMsPerSecond = 1000;
    // The multiplication would wrap above 4294967 seconds, which still fits as 4294967000 ms.
    if (expiry_interval_s > UINT32_MAX / kMsPerSecond) return daxo::Milliseconds{UINT32_MAX};
    return daxo::Milliseconds{expiry_interval_s * kMsPerSecond};
}
