#include "applications/services/device_name/device_name.h"
#include "applications/services/web_server/http_api/modules.h"
#include "lib/daxo/daxo.h"

namespace {

/// By `DeviceNameError`. A save that failed is no fault of the client's.
constexpr struct {
    int status;
    const char* message;
} device_name_error_message[] = {
    {200, "Ok"},
    {400, "Name is empty"},
    {400, "Name is too long"},
    {400, "Name contains disallowed character"},
    {400, "Name consists of only spaces"},
    {508, "Failed to save name"},
};

void get_name(const HttpRequest& request, DeviceName* service) {
    daxo::String name;
    device_name_get(service, name);
    http_reply_jsonf(request.conn, "{\"name\":%s}\n", http_json_quote(name.view()).c_str());
}

void set_name(const HttpRequest& request, DeviceName* service) {
    const JsonDocument body = request.json(kHttpFlatBodyDepth);
    const char* name = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(body, "name"));
    if (!name || cJSON_GetArraySize(body) != 1) return http_reply_bad_request(request.conn);

    const DeviceNameError error = device_name_set(service, name);
    if (error == DeviceNameErrorNone) return http_reply_ok(request.conn);
    daxo_check(error < std::size(device_name_error_message));
    const auto& reply = device_name_error_message[error];
    http_reply_error(request.conn, reply.status, reply.message);
}

}  // namespace

bool http_api_name_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const daxo::Record<DeviceName> service{RECORD_DEVICE_NAME};
    request.method == HttpMethodGet ? get_name(request, service) : set_name(request, service);
    return true;
}
