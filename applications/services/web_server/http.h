/// What an endpoint module is written with: the request, routing rows and replies. All of it is for
/// the "WebSrv" thread. For a reply that has to wait, see connection_context.h.
///
///     bool on_ring(HttpRequest& request) {
///         if (!request.path.empty()) return false;
///         const auto tone = request.query("tone", 15);
///         tone && ring(*tone) ? http_reply_ok(request.conn) :
///         http_reply_bad_request(request.conn); return true;
///     }
///
///     constexpr HttpHandler kHandlers[] = {{"ring", HttpMethodPost, on_ring}};
///
///     bool http_api_doorbell_callback(HttpRequest& request) {
///         return http_handle_request(request, kHandlers);
///     }
///
/// The module is then declared in http_api/modules.h and gets a row in http_api/routes.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/daxo/core/base.h"
#include "lib/toolbox/json.h"

struct mg_connection;
struct mg_http_message;

enum HttpMethod : uint16_t {
    HttpMethodUnknown = 0,
    HttpMethodGet = 1 << 0,
    HttpMethodHead = 1 << 1,
    HttpMethodPost = 1 << 2,
    HttpMethodPut = 1 << 3,
    HttpMethodDelete = 1 << 4,
    HttpMethodConnect = 1 << 5,
    HttpMethodOptions = 1 << 6,
    HttpMethodTrace = 1 << 7,
    HttpMethodPatch = 1 << 8,
    HttpMethodWebSocket = 1 << 9,  ///< A GET that asks for the upgrade.
    HttpMethodAny = 0xFFFF,
};
DAXO_FLAGS(HttpMethod);

HttpMethod http_method_from_str(mg_http_message* msg);

/// Valid, like the views that it gives, until the handler returns.
struct HttpRequest {
    std::string_view path;  ///< What follows the row's `uri` and one "/". Not decoded.
    HttpMethod method;
    mg_connection* conn;
    mg_http_message* msg;

    /// Names of headers and query variables are compared without regard to case.
    std::optional<std::string_view> header(const char* name) const;

    /// A form-decoded query variable, which may be empty. One that is longer than `max_length`,
    /// does not decode or holds a NUL counts as absent.
    std::optional<std::string> query(const char* name, size_t max_length) const;

    /// Whether the variable is there at all, readable or not.
    bool has_query(const char* name) const;

    /// Not for `on_headers`. The document is null unless the body is one JSON value, with nothing
    /// after it but white space, that nests no deeper than `max_depth` (as `json_parse` takes it);
    /// `json_find_mistyped` then checks its members.
    std::string_view body() const;
    JsonDocument json(size_t max_depth) const { return json_parse_whole(body(), max_depth); }
};

/// The depth of a body that is one object of plain values. A route allows one level more than its
/// bodies need, so that a member of the wrong kind gets the route's own answer.
inline constexpr size_t kHttpFlatBodyDepth = 2;

// Routing

/// True when it has replied, or attached a `ConnectionContext` that will. False asks the next row.
using HttpCallback = bool (*)(HttpRequest& request);

struct HttpHandler {
    std::string_view uri;  ///< A prefix: "time" also gets "timezone", with the path "zone".
    HttpMethod method;
    HttpCallback on_request;
    HttpCallback on_headers = nullptr;  ///< Once, before the body: for uploads.
    void (*on_start)() = nullptr;       ///< Once, before the server listens. API root rows only.
};

/// Offers a complete request to the rows in order. The first row whose `uri` matches but whose
/// methods do not ends the walk, with a 405 or a pre-flight reply.
bool http_handle_request(const HttpRequest& request, std::span<const HttpHandler> handlers);

/// The same for a request's head, among the rows that have an `on_headers`.
bool http_handle_headers(const HttpRequest& request, std::span<const HttpHandler> handlers);

// Replies

enum class HttpAfter : bool {
    KeepOpen,
    Close,  ///< Says so, closes once the reply has left, and hears nothing more of the client.
};

inline constexpr char kHttpCorsHeaders[] =
    "Access-Control-Allow-Origin: *\r\nAccess-Control-Allow-Headers: *\r\n";

/// Any reply. Each line of `headers` ends with CR LF, and `body` holds no NUL.
void http_reply(mg_connection* conn, int status, std::string_view headers, std::string_view body,
                HttpAfter after = HttpAfter::KeepOpen);

/// `body` as it stands, with the CORS and JSON headers.
void http_reply_json(mg_connection* conn, int status, std::string_view body,
                     HttpAfter after = HttpAfter::KeepOpen);

/// 200 with a formatted JSON body. Texts from outside go through `http_json_quote`.
DAXO_PRINTF(2, 3) void http_reply_jsonf(mg_connection* conn, const char* format, ...);

/// 200 {"result":"OK"}
void http_reply_ok(mg_connection* conn, HttpAfter after = HttpAfter::KeepOpen);

/// {"error":"<text>"}, escaped.
void http_reply_error(mg_connection* conn, int status, std::string_view text,
                      HttpAfter after = HttpAfter::KeepOpen);

/// 400 {"error":"Bad Request"}
void http_reply_bad_request(mg_connection* conn, HttpAfter after = HttpAfter::KeepOpen);

void http_reply_405_method_not_allowed(mg_connection* conn, HttpMethod allowed,
                                       HttpAfter after = HttpAfter::KeepOpen);
void http_reply_cors_preflight(mg_connection* conn, HttpMethod allowed);

/// For a method outside `allowed`: the pre-flight reply if it is OPTIONS, else the 405.
void http_reply_other_method(const HttpRequest& request, HttpMethod allowed);

/// `text` as a JSON string: escaped, and in double quotes.
std::string http_json_quote(std::string_view text);

// Files

/// Whether the file exists and opens at once. Ask before anything that opens a client's path and
/// would wait: an upload holds its file, and only this thread can end the upload.
bool http_file_is_readable(const char* path);

/// Whether a writer would have to wait, for an upload or a download say. False for a missing file.
bool http_file_is_held(const char* path);

/// Whether the request bears the mark of a script app.
bool http_api_is_request_from_js(mg_connection* conn);
