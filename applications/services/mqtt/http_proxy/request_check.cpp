#include "applications/services/mqtt/http_proxy/request_check.h"

#include <mongoose.h>

#include <array>
#include <string_view>

namespace {

using enum MqttHttpProxyMethodId;

constexpr std::string_view kApiPrefix = "/api/";

constexpr std::array<std::string_view, MqttHttpProxyMethodIdMax> kMethodNames = {"GET", "POST",
                                                                                 "PUT", "DELETE"};

constexpr MqttHttpProxyBlocklistEntry kBlocklist[] = {
    {"update", MqttHttpProxyMethodIdPost},       {"account", MqttHttpProxyMethodIdDelete},
    {"account/link", MqttHttpProxyMethodIdPost}, {"account/backend", MqttHttpProxyMethodIdPut},
    {"wifi/connect", MqttHttpProxyMethodIdPost}, {"wifi/disconnect", MqttHttpProxyMethodIdPost},
    {"wifi/networks", MqttHttpProxyMethodIdGet}, {"apps/list", MqttHttpProxyMethodIdGet},
    {"apps", MqttHttpProxyMethodIdDelete},       {"apps/stage", MqttHttpProxyMethodIdPost},
    {"apps/install", MqttHttpProxyMethodIdPost}, {"apps/launch", MqttHttpProxyMethodIdPost},
    {"apps/quit", MqttHttpProxyMethodIdPost},    {"apps/settings", MqttHttpProxyMethodIdGet},
    {"apps/settings", MqttHttpProxyMethodIdPut}, {"apps/settings", MqttHttpProxyMethodIdDelete},
};

std::string_view view(mg_str text) {
    return {text.buf, text.len};
}

/// The server compares methods without regard to case.
MqttHttpProxyMethodId method_id(mg_str method) {
    for (size_t id = 0; id < kMethodNames.size(); ++id) {
        if (mg_strcasecmp(method, mg_str_n(kMethodNames[id].data(), kMethodNames[id].size())) ==
            0) {
            return static_cast<MqttHttpProxyMethodId>(id);
        }
    }
    return MqttHttpProxyMethodIdMax;
}

/// Whether the server's routing takes `path` to the endpoint `endpoint`. Each of its tables picks
/// the first row whose name begins the path and hands on what follows, less one "/"; endpoints take
/// nothing after their name. So "wificonnect" and "wifi/connect/" are "wifi/connect" too.
bool is_routed_to(std::string_view path, std::string_view endpoint) {
    while (!endpoint.empty()) {
        const size_t slash = endpoint.find('/');
        const std::string_view name = endpoint.substr(0, slash);
        if (!path.starts_with(name)) return false;
        path.remove_prefix(name.size());
        if (path.starts_with('/')) path.remove_prefix(1);
        endpoint.remove_prefix(slash == std::string_view::npos ? endpoint.size() : slash + 1);
    }
    return path.empty();
}

bool is_blocked(std::string_view path, MqttHttpProxyMethodId method) {
    for (const MqttHttpProxyBlocklistEntry& entry : kBlocklist) {
        if (entry.method == method && is_routed_to(path, entry.path)) return true;
    }
    return false;
}

/// Either spelling: the server upgrades a GET that carries a key, whatever "Connection" says.
bool asks_for_websocket(mg_http_message& head) {
    if (method_id(head.method) != MqttHttpProxyMethodIdGet) return false;
    const mg_str* connection = mg_http_get_header(&head, "Connection");
    const bool says_upgrade = connection && mg_strcasecmp(*connection, mg_str("upgrade")) == 0;
    return says_upgrade || mg_http_get_header(&head, "Sec-WebSocket-Key") != nullptr;
}

/// The size of the request at the start of `payload`, head and declared body, if it is whole and
/// may be replayed; 0 if not.
size_t allowed_request_size(std::string_view payload) {
    mg_http_message head;
    const int head_size = mg_http_parse(payload.data(), payload.size(), &head);
    if (head_size <= 0 || view(head.method).starts_with("HTTP/")) return 0;
    // A chunked body has no length of its own to cut the payload at.
    if (mg_http_get_header(&head, "Transfer-Encoding")) return 0;
    if (head.body.len > payload.size() - head_size) return 0;

    std::string_view path = view(head.uri);
    if (!path.starts_with(kApiPrefix)) return 0;
    path.remove_prefix(kApiPrefix.size());
    if (path.ends_with('/')) path.remove_suffix(1);
    if (path.empty() || is_blocked(path, method_id(head.method)) || asks_for_websocket(head)) {
        return 0;
    }
    return head_size + head.body.len;
}

}  // namespace

std::span<const MqttHttpProxyBlocklistEntry> mqtt_http_proxy_blocklist() {
    return kBlocklist;
}

bool mqtt_http_proxy_request_is_valid(std::string_view payload, std::string_view* forwarded) {
    const size_t size = allowed_request_size(payload);
    if (size == 0) return false;
    // Only the first request goes; but one that may not go refuses the whole payload, so that the
    // cloud hears of it.
    for (std::string_view rest = payload.substr(size); !rest.empty();) {
        mg_http_message head;
        if (mg_http_parse(rest.data(), rest.size(), &head) <= 0) break;
        const size_t next = allowed_request_size(rest);
        if (next == 0) return false;
        rest.remove_prefix(next);
    }
    *forwarded = payload.substr(0, size);
    return true;
}
