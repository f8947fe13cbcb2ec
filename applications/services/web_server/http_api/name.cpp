#include "applications/services/device_name/device_name.h"
#include "applications/services/web_server/http_api/modules.h"
#include "lib/daxo/daxo.h"

namespace {

/// By `DeviceNameError`.
constexpr const char* device_name_error_message[] = {
    "Ok",
    "Name is empty",
    "Name is too long",
    "Name contains disallowed character",
    "Name consists of only spaces",
    "",
};

void get_name(const HttpRequest& request, DeviceName* service) {
    daxo::String name;
    device_name_get(service, name);
    http_reply_jsonf(request.conn, "{\"name\":%s}\n", http_json_quote(name.view()).c_str());
}

void set_name(const HttpRequest& request, DeviceName* service) {
    const JsonDocument body = request.json();
    const char* name = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(body, "name"));
    if (!name || cJSON_GetArraySize(body) != 1) return http_reply_bad_request(request.conn);

    const DeviceNameError error = device_name_set(service, name);
    if (error == DeviceNameErrorNone) return http_reply_ok(request.conn);
    daxo_check(error < std::size(device_name_error_message));
    http_reply_error(request.conn, 400, device_name_error_message[error]);
}

}  // namespace

bool http_api_name_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const daxo::Record<DeviceName> service{RECORD_DEVICE_NAME};
    request.method == HttpMethodGet ? get_name(request, service) : set_name(request, service);
    return true;
}
