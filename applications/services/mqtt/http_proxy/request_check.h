/// Which requests from the cloud the proxy replays against the local API.
///
/// The cloud reaches the API as a client at the loopback address, which needs no token, so what it
/// may not do is judged here: as the server itself would route the request, since anything that
/// reaches an endpoint by another spelling would pass a narrower check.
#pragma once

#include <span>
#include <string_view>

enum MqttHttpProxyMethodId : uint8_t {
    MqttHttpProxyMethodIdGet,
    MqttHttpProxyMethodIdPost,
    MqttHttpProxyMethodIdPut,
    MqttHttpProxyMethodIdDelete,
    MqttHttpProxyMethodIdMax,  ///< Any other method, which is never blocked.
};

struct MqttHttpProxyBlocklistEntry {
    std::string_view path;  ///< Below "/api/".
    MqttHttpProxyMethodId method;
};

/// What the cloud may not do: change the network, the account, the apps or the firmware.
std::span<const MqttHttpProxyBlocklistEntry> mqtt_http_proxy_blocklist();

/// True when the payload begins with a whole request that may be replayed; `forwarded` is then
/// that request alone, its head and the body that its length declares. Anything behind it is
/// dropped, and a request behind it that may not go refuses the whole payload.
bool mqtt_http_proxy_request_is_valid(std::string_view payload, std::string_view* forwarded);
