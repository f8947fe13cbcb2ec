#include "applications/services/time/time.h"

#include "applications/services/web_server/http_api/modules.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/tzutil.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

constexpr char kTag[] = "HttpTime";
constexpr size_t kMaxZoneNameLength = 17;
constexpr size_t kMaxAbbreviationLength = 7;

std::string zone_to_json(const TzutilTzInfo& zone) {
    char offset[kDatetimeOffsetTextSize];
    datetime_format_offset(&zone.offset, offset);
    char abbreviation[kMaxAbbreviationLength + 1];
    tzutil_get_abbr(&zone, abbreviation, sizeof abbreviation);
    return "{\"name\":" + http_json_quote(zone.name) + ",\"offset\":" + http_json_quote(offset) +
           ",\"abbr\":" + http_json_quote(abbreviation) + "}";
}

bool on_time(HttpRequest& request) {
    if (!request.path.empty()) return false;
    if (request.method != HttpMethodGet) {
        http_reply_other_method(request, HttpMethodGet);
        return true;
    }
    const LocalTime now = time_get_local_time(daxo::Record<Time>{RECORD_TIME});
    char text[kDatetimeTimestampTextSize];
    datetime_format_timestamp(&now, text);
    http_reply_jsonf(request.conn, "{\"timestamp\":\"%s\"}\n", text);
    return true;
}

bool set_clock(const HttpRequest& request) {
    const auto text = request.query("timestamp", kDatetimeTimestampTextSize - 1);
    if (!text) return false;
    DateTimeMs moment{};
    if (!datetime_parse_timestamp(text->c_str(), &moment.dt)) {
        DAXO_LOG_E(kTag, "Error parsing timestamp: %s", text->c_str());
        return false;
    }
    return daxo_hal_rtc_set_datetime(&moment);
}

bool on_timestamp(HttpRequest& request) {
    if (!request.path.empty()) return false;
    set_clock(request) ? http_reply_ok(request.conn) : http_reply_bad_request(request.conn);
    return true;
}

void get_zone(const HttpRequest& request, const TimeSettings& settings) {
    const DateTime now = daxo_hal_rtc_get_datetime().dt;
    TzutilTzInfo zone;
    if (!tzutil_get_info_by_name(settings.timezone.name, &now, &zone)) {
        return http_reply_bad_request(request.conn);
    }
    http_reply_json(request.conn, 200, zone_to_json(zone));
}

void set_zone(const HttpRequest& request, Time* service, TimeSettings& settings) {
    const auto name = request.query("timezone", kMaxZoneNameLength);
    if (!name || !utz_get_zone_by_name(name->c_str(), &settings.timezone)) {
        return http_reply_bad_request(request.conn);
    }
    if (!time_set_settings(service, &settings)) {
        return http_reply_error(request.conn, 508, "Failed to save time zone");
    }
    DAXO_LOG_D(kTag, "Set timezone %s", name->c_str());
    http_reply_ok(request.conn);
}

bool on_timezone(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const daxo::Record<Time> service{RECORD_TIME};
    TimeSettings settings;
    time_get_settings(service, &settings);
    request.method == HttpMethodGet ? get_zone(request, settings)
                                    : set_zone(request, service, settings);
    return true;
}

bool on_zone_list(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const DateTime now = daxo_hal_rtc_get_datetime().dt;
    const TzutilTzInfoList zones = tzutil_compile_zone_list(&now);

    std::string body = "{\"list\":[";
    for (size_t i = 0; i < zones.count; ++i) {
        body += (i ? "," : "") + zone_to_json(zones.entries[i]);
    }
    tzutil_info_list_free(&zones);
    http_reply_json(request.conn, 200, body += "]}");
    return true;
}

constexpr HttpHandler api_time_handlers[] = {
    {"", HttpMethodAny, on_time},
    {"timestamp", HttpMethodPost, on_timestamp},
    {"timezone", HttpMethodGet | HttpMethodPost, on_timezone},
    {"tzlist", HttpMethodGet, on_zone_list},
};

}  // namespace

bool http_api_time_callback(HttpRequest& request) {
    return http_handle_request(request, api_time_handlers);
}
