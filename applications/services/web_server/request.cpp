#include <mongoose.h>

#include "applications/services/web_server/http.h"
#include "applications/services/web_server/http_methods.h"

namespace {

/// The request as a row's module sees it.
HttpRequest below(const HttpHandler& row, HttpRequest request) {
    request.path.remove_prefix(row.uri.size());
    if (request.path.starts_with('/')) request.path.remove_prefix(1);
    return request;
}

}  // namespace

HttpMethod http_method_from_str(mg_http_message* msg) {
    for (const auto& [name, method] : http_methods) {
        if (mg_strcasecmp(msg->method, mg_str(name)) != 0) continue;
        const bool upgrades =
            method == HttpMethodGet && mg_http_get_header(msg, "Sec-WebSocket-Key");
        return upgrades ? HttpMethodWebSocket : method;
    }
    return HttpMethodUnknown;
}

std::optional<std::string_view> HttpRequest::header(const char* name) const {
    const mg_str* value = mg_http_get_header(msg, name);
    if (!value) return std::nullopt;
    return std::string_view{value->buf, value->len};
}

std::optional<std::string> HttpRequest::query(const char* name, size_t max_length) const {
    std::string value(max_length + 1, '\0');
    const int length = mg_http_get_var(&msg->query, name, value.data(), value.size());
    if (length < 0 || strlen(value.c_str()) != static_cast<size_t>(length)) return std::nullopt;
    value.resize(length);
    return value;
}

bool HttpRequest::has_query(const char* name) const {
    return mg_http_var(msg->query, mg_str(name)).buf != nullptr;
}

std::string_view HttpRequest::body() const {
    return {msg->body.buf, msg->body.len};
}

bool http_handle_request(const HttpRequest& request, std::span<const HttpHandler> handlers) {
    for (const HttpHandler& row : handlers) {
        if (!request.path.starts_with(row.uri)) continue;
        if (!(row.method & request.method)) {
            http_reply_other_method(request, row.method);
            return true;
        }
        HttpRequest inner = below(row, request);
        if (row.on_request(inner)) return true;
    }
    return false;
}

bool http_handle_headers(const HttpRequest& request, std::span<const HttpHandler> handlers) {
    for (const HttpHandler& row : handlers) {
        if (!row.on_headers || !request.path.starts_with(row.uri)) continue;
        if (row.method & request.method) {
            HttpRequest inner = below(row, request);
            if (row.on_headers(inner)) return true;
        } else if (request.method != HttpMethodOptions) {
            http_reply_405_method_not_allowed(request.conn, row.method, HttpAfter::Close);
            return true;
        }
    }
    return false;
}
