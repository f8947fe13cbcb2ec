#include "applications/services/web_server/http_api/version.h"

#include <mongoose.h>

#include <charconv>

#include "applications/services/web_server/http_api/modules.h"
#include "applications/services/web_server/web_server.h"

namespace {

constexpr size_t kMaxQueryVersionLength = 7;

std::optional<std::string> version_of(const HttpRequest& request) {
    // A browser cannot add headers to a WebSocket's request.
    if (request.method == HttpMethodWebSocket) {
        auto version = request.query("x-api-sem-ver", kMaxQueryVersionLength);
        return version == "" ? std::nullopt : version;
    }
    const auto header = request.header("X-API-Sem-Ver");
    if (!header) return std::nullopt;
    return std::string{header->substr(0, 32)};
}

}  // namespace

bool http_api_is_version_allowed(const HttpRequest& request) {
    const auto version = version_of(request);
    const std::string_view uri{request.msg->uri.buf, request.msg->uri.len};
    if (!version || uri.ends_with("/version")) return true;

    const std::string_view text = std::string_view{*version}.substr(0, version->find('.'));
    uint8_t major = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), major);
    if (error != std::errc{} || end != text.end()) {
        http_reply_bad_request(request.conn, HttpAfter::Close);
        return false;
    }
    if (major != web_server_api_version.major) {
        http_reply_error(request.conn, 405, "Incompatible API version", HttpAfter::Close);
        return false;
    }
    return true;
}

bool http_api_version_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    daxo::String version;
    web_server_get_api_version_string(version);
    http_reply_jsonf(request.conn, "{\"api_semver\":\"%s\"}\n", version.c_str());
    return true;
}
