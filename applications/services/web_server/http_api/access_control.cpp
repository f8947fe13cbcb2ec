#include "applications/services/web_server/http_api/access_control.h"

#include <mongoose.h>

#include <algorithm>

#include "applications/services/web_server/connection.h"
#include "applications/services/web_server/http_api/transport.h"

namespace {

constexpr size_t kUriBufferSize = 128;

enum class Match { Exact, Prefix };

struct HttpApiAccess {
    std::string_view uri;
    Match match;
    HttpMethod method;
};

constexpr HttpApiAccess api_access_allowlist[] = {
    {"version", Match::Exact, HttpMethodGet},
    {"access", Match::Exact, HttpMethodGet},
    {"transport", Match::Exact, HttpMethodGet},
};

constexpr HttpApiAccess js_apps_api_allowlist[] = {
    {"apps/settings", Match::Exact, HttpMethodGet},
    {"display/brightness", Match::Exact, HttpMethodGet | HttpMethodPost},
    {"display/draw", Match::Exact, HttpMethodPost | HttpMethodDelete},
    {"audio/play", Match::Exact, HttpMethodPost | HttpMethodDelete},
    {"vesk", Match::Prefix, HttpMethodGet | HttpMethodPut},
    {"name", Match::Exact, HttpMethodGet},
    {"audio/volume", Match::Prefix, HttpMethodGet | HttpMethodPost},
    {"time", Match::Prefix, HttpMethodGet},
    {"wifi/status", Match::Exact, HttpMethodGet},
    {"version", Match::Exact, HttpMethodGet},
    {"access", Match::Exact, HttpMethodGet},
    {"transport", Match::Exact, HttpMethodGet},
    {"status", Match::Exact, HttpMethodGet},
    {"status/device", Match::Exact, HttpMethodGet},
    {"status/firmware", Match::Exact, HttpMethodGet},
    {"status/system", Match::Exact, HttpMethodGet},
    {"status/power", Match::Exact, HttpMethodGet},
    {"storage", Match::Prefix, HttpMethodGet | HttpMethodPost | HttpMethodDelete},
};

bool is_listed(const HttpRequest& request, std::span<const HttpApiAccess> list) {
    return std::ranges::any_of(list, [&](const HttpApiAccess& row) {
        if (!(row.method & request.method) || !request.path.starts_with(row.uri)) return false;
        const std::string_view rest = request.path.substr(row.uri.size());
        return rest.empty() || (row.match == Match::Prefix && rest.starts_with('/'));
    });
}

bool climbs(const mg_str& uri) {
    char decoded[kUriBufferSize];
    const int length = mg_url_decode(uri.buf, uri.len, decoded, sizeof decoded, false);
    return length > 0 && std::string_view(decoded, length).find("..") != std::string_view::npos;
}

bool has_script_mark(const HttpRequest& request) {
    // Every header of that name: a script may have put one of its own in front.
    return std::ranges::any_of(request.msg->headers, [](const mg_http_header& header) {
        return mg_strcasecmp(header.name, mg_str("X-zelpora-fetch")) == 0 &&
               mg_strcasecmp(header.value, mg_str("js")) == 0;
    });
}

}  // namespace

HttpApiAccessStatusEx AccessControl::decide(const HttpRequest& request) {
    if (climbs(request.msg->uri)) return {HttpApiAccessStatusDenied};
    if (request.method == HttpMethodOptions) return {HttpApiAccessStatusGranted};
    if (is_listed(request, api_access_allowlist)) {
        return {HttpApiAccessStatusGrantedViaEndpointAllowList};
    }

    const bool is_js = has_script_mark(request);
    HttpConnection{request.conn}.set_js(is_js);
    if (is_js && !is_listed(request, js_apps_api_allowlist)) return {HttpApiAccessStatusDenied};

    if (is_connection_local(request.conn)) return {HttpApiAccessStatusGrantedViaNetifAllowList};

    const bool is_on_usb = is_connection_on_netif(request.conn, NetworkNetifUsb);
    if (is_on_usb || settings_.mode() == ApiAccessKeyRequired) {
        return check_credential(request, is_on_usb);
    }
    return {settings_.mode() == ApiAccessEnabled ? HttpApiAccessStatusGrantedToAll
                                                 : HttpApiAccessStatusDenied};
}

HttpApiAccessStatusEx AccessControl::check_credential(const HttpRequest& request, bool is_on_usb) {
    // A browser cannot add headers to a WebSocket's request.
    const std::string presented =
        request.method == HttpMethodWebSocket
            ? request.query("x-api-token", kApiTokenLength).value_or("")
            : std::string{
                  request.header("X-API-Token").value_or("").substr(0, kApiTokenLength + 1)};

    if (presented.empty()) {
        return {is_on_usb ? HttpApiAccessStatusGrantedViaNetifAllowList
                          : HttpApiAccessStatusDenied};
    }
    if (presented.size() > kApiTokenLength) return {HttpApiAccessStatusDenied};
    if (settings_.is_key(presented)) return {HttpApiAccessStatusGrantedViaUserPassword};
    if (api_tokens_validate_and_record_usage(tokens_, presented.c_str())) {
        return {HttpApiAccessStatusGrantedViaToken, presented};
    }
    return {HttpApiAccessStatusDenied};
}
