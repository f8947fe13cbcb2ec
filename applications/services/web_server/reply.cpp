#include <mongoose.h>

#include "applications/services/web_server/connection.h"
#include "applications/services/web_server/http.h"
#include "applications/services/web_server/http_methods.h"

namespace {

std::string json_headers() {
    return std::string{kHttpCorsHeaders} + "Content-Type: application/json\r\n";
}

std::string error_body(std::string_view text) {
    return "{\"error\":" + http_json_quote(text) + "}\n";
}

/// A header line that lists those of `methods` that the API uses.
std::string method_line(const char* header, HttpMethod methods) {
    if (methods & HttpMethodWebSocket) methods = methods | HttpMethodGet;
    methods = methods & (HttpMethodGet | HttpMethodPost | HttpMethodPut | HttpMethodDelete);

    std::string list;
    for (const auto& [name, method] : http_methods) {
        if (methods & method) list.append(list.empty() ? "" : ", ").append(name);
    }
    return header + (": " + list) + "\r\n";
}

}  // namespace

void http_reply(mg_connection* conn, int status, std::string_view headers, std::string_view body,
                HttpAfter after) {
    constexpr size_t kRoomForStatusAndLength = 128;

    std::string lines{headers};
    if (after == HttpAfter::Close) lines += "Connection: close\r\n";

    // Left to itself, Mongoose grows the buffer in small steps and drops what does not fit.
    const size_t size = conn->send.len + kRoomForStatusAndLength + lines.size() + body.size();
    if (size > conn->send.size && !mg_iobuf_resize(&conn->send, size)) {
        return HttpConnection{conn}.close_after_reply();
    }

    mg_http_reply(conn, status, lines.c_str(), "%.*s", static_cast<int>(body.size()),
                  body.empty() ? "" : body.data());
    if (after == HttpAfter::Close) HttpConnection{conn}.close_after_reply();
}

void http_reply_json(mg_connection* conn, int status, std::string_view body, HttpAfter after) {
    http_reply(conn, status, json_headers(), body, after);
}

void http_reply_jsonf(mg_connection* conn, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const daxo::String body{daxo_string_alloc_vprintf(format, args)};
    va_end(args);
    http_reply_json(conn, 200, body.view());
}

void http_reply_ok(mg_connection* conn, HttpAfter after) {
    http_reply_json(conn, 200, "{\"result\":\"OK\"}\n", after);
}

void http_reply_error(mg_connection* conn, int status, std::string_view text, HttpAfter after) {
    http_reply_json(conn, status, error_body(text), after);
}

void http_reply_bad_request(mg_connection* conn, HttpAfter after) {
    http_reply_error(conn, 400, "Bad Request", after);
}

void http_reply_405_method_not_allowed(mg_connection* conn, HttpMethod allowed, HttpAfter after) {
    http_reply(conn, 405, json_headers() + method_line("Allow", allowed),
               error_body("Method Not Allowed"), after);
}

void http_reply_cors_preflight(mg_connection* conn, HttpMethod allowed) {
    http_reply(conn, 200, kHttpCorsHeaders + method_line("Access-Control-Allow-Methods", allowed),
               "");
}

void http_reply_other_method(const HttpRequest& request, HttpMethod allowed) {
    if (request.method == HttpMethodOptions) {
        http_reply_cors_preflight(request.conn, allowed);
    } else {
        http_reply_405_method_not_allowed(request.conn, allowed);
    }
}

std::string http_json_quote(std::string_view text) {
    constexpr std::string_view kSpecial = "\"\\\b\f\n\r\t";
    constexpr std::string_view kEscaped = "\"\\bfnrt";

    std::string quoted = "\"";
    for (const char c : text) {
        if (const size_t index = kSpecial.find(c); index != kSpecial.npos) {
            quoted += {'\\', kEscaped[index]};
        } else if (static_cast<uint8_t>(c) < ' ') {
            char code[sizeof "\\u0000"];
            snprintf(code, sizeof code, "\\u%04x", static_cast<uint8_t>(c));
            quoted += code;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}
