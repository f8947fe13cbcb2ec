#include <algorithm>

#include "applications/services/matter/matter.h"
#include "applications/services/web_server/http_api/modules.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

/// By `MatterCommissioningStatus`.
constexpr const char* status_string[] = {"never_started", "started", "completed_successfully",
                                         "failed"};

/// By `MatterSwitchStartupMode`.
constexpr std::string_view switch_startup_modes[] = {"off", "on", "toggle", "last"};

// Each of these either replies, or returns false for the one failure that this module reports.

bool get_switch(const HttpRequest& request, Matter* matter) {
    const auto state = daxo::read_state<MatterSwitchState>(matter_get_switch_state(matter));
    if (state == MatterSwitchStateUnknown) return false;
    http_reply_jsonf(request.conn, "{\"state\":%s}",
                     state == MatterSwitchStateOn ? "true" : "false");
    return true;
}

// The whole body is checked before any of it is acted on, so that a refusal changes nothing.
bool set_switch(const HttpRequest& request, Matter* matter) {
    const JsonDocument body = request.json(kHttpFlatBodyDepth);
    const cJSON* state = cJSON_GetObjectItemCaseSensitive(body, "state");
    const cJSON* startup = cJSON_GetObjectItemCaseSensitive(body, "startup");
    if (!cJSON_IsObject(body) || (!state && !startup) || (state && !cJSON_IsBool(state))) {
        http_reply_bad_request(request.conn);
        return true;
    }
    // A startup mode of another type is no more one of the four than an unknown name is.
    const char* startup_name = cJSON_GetStringValue(startup);
    const auto found = std::ranges::find(switch_startup_modes, startup_name ? startup_name : "");
    if (startup && found == std::end(switch_startup_modes)) return false;

    if (state) {
        const auto wanted = cJSON_IsTrue(state) ? MatterSwitchStateOn : MatterSwitchStateOff;
        if (matter_set_switch_state(matter, wanted) != MatterStatusOk) return false;
    }
    if (startup) {
        const auto mode = static_cast<MatterSwitchStartupMode>(found - switch_startup_modes);
        if (matter_set_switch_startup_mode(matter, mode) != MatterStatusOk) return false;
    }
    http_reply_ok(request.conn);
    return true;
}

bool get_pairing(const HttpRequest& request, Matter* matter) {
    MatterCommissionedFabrics fabrics;
    if (matter_get_commissioned_fabrics(matter, &fabrics) != MatterStatusOk) return false;

    const JsonDocument reply{cJSON_CreateObject()};
    cJSON_AddNumberToObject(reply, "fabric_count", fabrics.count);
    cJSON* latest = cJSON_AddObjectToObject(reply, "latest_pairing_status");
    cJSON_AddStringToObject(latest, "value", status_string[fabrics.last_status]);
    if (fabrics.last_status_at != 0) {
        cJSON_AddNumberToObject(latest, "timestamp", fabrics.last_status_at / 1000);
    }
    http_reply_json(request.conn, 200, JsonText{cJSON_PrintUnformatted(reply)}.get());
    return true;
}

bool start_pairing(const HttpRequest& request, Matter* matter) {
    MatterCommissioningInfo info;
    if (matter_enable_commissioning(matter, &info) != MatterStatusOk) return false;

    const unsigned long long until_ms =
        daxo_hal_rtc_get_timestamp_ms() + info.window_duration_s * 1000ull;
    http_reply_jsonf(
        request.conn, "{\"available_until\":\"%llu\",\"qr_code\":%s,\"manual_code\":%s}", until_ms,
        http_json_quote(info.qr_code).c_str(), http_json_quote(info.manual_code).c_str());
    return true;
}

bool delete_pairing(const HttpRequest& request, Matter* matter) {
    if (matter_factory_reset(matter, MatterRebootAutomatically) != MatterStatusOk) return false;
    http_reply_ok(request.conn);
    return true;
}

bool serve(const HttpRequest& request, bool (*action)(const HttpRequest&, Matter*)) {
    if (!request.path.empty()) return false;
    if (!action(request, daxo::Record<Matter>{RECORD_MATTER})) {
        http_reply_error(request.conn, 503, "Smart home unavailable");
    }
    return true;
}

bool on_pairing(HttpRequest& request) {
    if (request.method == HttpMethodGet) return serve(request, get_pairing);
    return serve(request, request.method == HttpMethodPost ? start_pairing : delete_pairing);
}

bool on_switch(HttpRequest& request) {
    return serve(request, request.method == HttpMethodGet ? get_switch : set_switch);
}

constexpr HttpHandler handlers_matter[] = {
    {"pairing", HttpMethodGet | HttpMethodPost | HttpMethodDelete, on_pairing},
    {"switch", HttpMethodGet | HttpMethodPost, on_switch},
};

}  // namespace

bool http_api_smart_home_callback(HttpRequest& request) {
    return http_handle_request(request, handlers_matter);
}
