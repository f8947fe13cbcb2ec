#include "applications/services/vesk_timer/vesk_timer.h"
#include "applications/services/web_server/http_api/modules.h"
#include "lib/daxo/daxo.h"

namespace {

void get_snapshot(const HttpRequest& request, VeskTimer* timer) {
    VeskTimerSnapshot snapshot;
    vesk_timer_get_snapshot(timer, &snapshot);
    http_reply_json(request.conn, 200, JsonText{vesk_timer_snapshot_serialize(&snapshot)}.get());
}

void put_snapshot(const HttpRequest& request, VeskTimer* timer) {
    const std::string_view body = request.body();
    VeskTimerSnapshot snapshot;
    if (!request.json(kVeskTimerDocumentDepth) ||
        !vesk_timer_snapshot_deserialize(&snapshot, body.data(), body.size())) {
        return http_reply_error(request.conn, 400, "Failed to parse snapshot");
    }
    vesk_timer_set_snapshot(timer, &snapshot);
    http_reply_ok(request.conn);
}

void get_profile(const HttpRequest& request, VeskTimer* timer, VeskTimerProfileId id) {
    VeskTimerProfile profile;
    vesk_timer_get_profile(timer, id, &profile);
    http_reply_json(request.conn, 200, JsonText{vesk_timer_profile_serialize(&profile)}.get());
}

void put_profile(const HttpRequest& request, VeskTimer* timer, VeskTimerProfileId id) {
    const std::string_view body = request.body();
    VeskTimerProfile profile;
    if (!request.json(kVeskTimerDocumentDepth) ||
        !vesk_timer_profile_deserialize(&profile, body.data(), body.size()) ||
        !vesk_timer_profile_is_valid(&profile)) {
        return http_reply_error(request.conn, 400, "Failed to parse profile");
    }
    vesk_timer_set_profile(timer, id, &profile);
    http_reply_ok(request.conn);
}

bool on_snapshot(HttpRequest& request) {
    const daxo::Record<VeskTimer> timer{RECORD_VESK_TIMER};
    request.method == HttpMethodGet ? get_snapshot(request, timer) : put_snapshot(request, timer);
    return true;
}

bool on_profile(HttpRequest& request) {
    for (const auto id : {VeskTimerProfileIdVesk, VeskTimerProfileIdCustom}) {
        if (request.path != vesk_timer_get_profile_name(id)) continue;
        const daxo::Record<VeskTimer> timer{RECORD_VESK_TIMER};
        request.method == HttpMethodGet ? get_profile(request, timer, id)
                                        : put_profile(request, timer, id);
        return true;
    }
    http_reply_error(request.conn, 400, "Invalid profile slot name");
    return true;
}

constexpr HttpHandler kHandlers[] = {
    {"snapshot", HttpMethodGet | HttpMethodPut, on_snapshot},
    {"profiles", HttpMethodGet | HttpMethodPut, on_profile},
};

}  // namespace

bool http_api_vesk_callback(HttpRequest& request) {
    return http_handle_request(request, kHandlers);
}
