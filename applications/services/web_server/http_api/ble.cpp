#include "applications/services/ble/ble.h"

#include "applications/services/web_server/http_api/modules.h"
#include "lib/daxo/daxo.h"

namespace {

/// By `BleServiceStatus`.
constexpr const char* ble_status_names[] = {
    "reset", "initialization", "disabled", "enabled", "connectable", "connected", "internal error",
};

bool act(const HttpRequest& request, bool (*action)(Ble*), const char* failure) {
    if (!request.path.empty()) return false;
    if (action(daxo::Record<Ble>{RECORD_BLE})) {
        http_reply_ok(request.conn);
    } else {
        http_reply_error(request.conn, 503, failure);
    }
    return true;
}

bool enable(HttpRequest& request) {
    return act(request, ble_start, "Unable to start BLE");
}

bool disable(HttpRequest& request) {
    return act(request, ble_stop, "Unable to stop BLE");
}

bool delete_pairing(HttpRequest& request) {
    return act(request, ble_forget, "Unable to remove pairing");
}

void reply_state(mg_connection* conn, const BleState& state) {
    const char* name = ble_status_names[state.status];
    if (state.status == BleServiceStatusError) return http_reply_error(conn, 503, name);

    const JsonDocument reply{cJSON_CreateObject()};
    cJSON_AddStringToObject(reply, "status", name);
    if (state.status == BleServiceStatusConnected) {
        cJSON_AddStringToObject(reply, "address", state.remote_device_address);
    }
    http_reply_json(conn, 200, JsonText{cJSON_Print(reply)}.get());
}

bool get_state(HttpRequest& request) {
    if (!request.path.empty()) return false;
    BleState state{};
    if (ble_get_state(daxo::Record<Ble>{RECORD_BLE}, &state)) {
        reply_state(request.conn, state);
    } else {
        http_reply_error(request.conn, 503, "Unable to get BLE status");
    }
    return true;
}

constexpr HttpHandler handlers_ble[] = {
    {"enable", HttpMethodPost, enable},
    {"disable", HttpMethodPost, disable},
    {"status", HttpMethodGet, get_state},
    {"pairing", HttpMethodDelete, delete_pairing},
};

}  // namespace

bool http_api_ble_callback(HttpRequest& request) {
    return http_handle_request(request, handlers_ble);
}
