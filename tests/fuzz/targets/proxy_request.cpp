// The payloads in which the cloud sends the proxy a request for the local API: what the proxy
// lets through is one whole request of the payload's start, and none that the web server's own
// routing would take to an endpoint that the cloud may not use.
#include <mongoose.h>

#include <array>
#include <string_view>
#include <vector>

#include "applications/services/mqtt/http_proxy/request_check.h"
#include "applications/services/web_server/admission.h"
#include "applications/services/web_server/http.h"
#include "applications/services/web_server/web_server.h"
#include "lib/daxo/core/check.h"
#include "tests/fuzz/single_thread.h"

namespace {

constexpr HttpMethod kMethods[] = {HttpMethodGet, HttpMethodPost, HttpMethodPut, HttpMethodDelete};

/// A chain of routing tables, one row each, down to a blocked endpoint: "/api", then each name.
std::vector<std::array<HttpHandler, 1>> levels;
size_t depth;
bool is_reached;

bool descend(HttpRequest& request) {
    if (++depth == levels.size()) {
        is_reached = request.path.empty();  // An endpoint takes nothing after its name.
        return true;
    }
    return http_handle_request(request, levels[depth]);
}

/// Whether the server's routing takes the request to `endpoint`, below "/api/".
bool routes_to(mg_http_message& message, std::string_view endpoint) {
    levels = {{HttpHandler{"/api", HttpMethodAny, descend}}};
    for (std::string_view rest = endpoint; !rest.empty();) {
        const std::string_view name = rest.substr(0, rest.find('/'));
        levels.push_back({HttpHandler{name, HttpMethodAny, descend}});
        rest.remove_prefix(std::min(rest.size(), name.size() + 1));
    }
    depth = 0;
    is_reached = false;
    const HttpRequest request{{message.uri.buf, message.uri.len}, HttpMethodAny, nullptr, &message};
    http_handle_request(request, levels[0]);
    return is_reached;
}

}  // namespace

void* fuzz_record(const char*) {
    return nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view payload{reinterpret_cast<const char*>(data), size};
    std::string_view forwarded;
    if (!mqtt_http_proxy_request_is_valid(payload, &forwarded)) return 0;

    // One whole request from the payload's start, which the server will read as just that.
    daxo_check(forwarded.data() == payload.data() && forwarded.size() <= payload.size());
    mg_http_message message;
    const int head = mg_http_parse(forwarded.data(), forwarded.size(), &message);
    daxo_check(head > 0 && size_t(head) + message.body.len == forwarded.size());
    daxo_check(!mg_http_get_header(&message, "Transfer-Encoding"));

    daxo_check(http_method_from_str(&message) != HttpMethodWebSocket);
    for (const MqttHttpProxyBlocklistEntry& entry : mqtt_http_proxy_blocklist()) {
        const HttpMethod method = kMethods[entry.method];
        if (!(http_method_from_str(&message) & method)) continue;
        daxo_check(!routes_to(message, entry.path));
    }
    return 0;
}
