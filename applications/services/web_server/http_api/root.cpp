#include "applications/services/web_server/http_api/root.h"

#include "applications/services/web_server/http_api/access_control.h"
#include "applications/services/web_server/http_api/access_endpoints.h"
#include "applications/services/web_server/http_api/modules.h"
#include "applications/services/web_server/http_api/version.h"

namespace {

constexpr std::string_view kTokensPath = "access/tokens";

AccessControl* access_control;

}  // namespace

void http_api_root_start() {
    for (const HttpHandler& row : http_api_routes()) {
        if (row.on_start) row.on_start();
    }
    access_control = new AccessControl;
}

bool http_api_root_hdr_callback(HttpRequest& request) {
    if (!access_control->decide(request).is_granted()) {
        http_reply_error(request.conn, 403, "Forbidden", HttpAfter::Close);
        return true;
    }
    return !http_api_is_version_allowed(request) || http_handle_headers(request, http_api_routes());
}

bool http_api_root_callback(HttpRequest& request) {
    if (request.path == "access") {
        http_api_serve_access(request, access_control->settings());
    } else if (request.path.starts_with(kTokensPath)) {
        http_api_serve_tokens(request, request.path.substr(kTokensPath.size()), *access_control);
    } else {
        return http_handle_request(request, http_api_routes());
    }
    return true;
}
