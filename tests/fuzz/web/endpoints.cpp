/*
 * Answers requests with small handlers that need no service. A request enters through the root
 * table, whose API entry passes it on to the nested table, once for its head and once when it is
 * whole. Echo, query and page reply inside their handler; upload, later and stream instead attach
 * a context to the connection, whose callbacks reply when data, a timeout or a message comes.
 */
#include "tests/fuzz/web/endpoints.h"

#include <mongoose.h>

#include <cstring>
#include <string>

#include "applications/services/web_server/connection_context.h"
#include "applications/services/web_server/websocket.h"
#include "lib/daxo/core/check.h"

namespace {

using namespace std::chrono_literals;

bool on_echo(HttpRequest& request) {
    static constexpr JsonMember kMembers[] = {{"name", JsonType::String},
                                              {"count", JsonType::Number}};
    const JsonDocument document = request.json(kHttpFlatBodyDepth);
    // cJSON_IsObject is false for null, an array or a bare number, so the member check sees only
    // objects.
    if (!cJSON_IsObject(document) || json_find_mistyped(document, kMembers)) {
        http_reply_bad_request(request.conn);
        return true;
    }
    const JsonText text{cJSON_PrintUnformatted(document)};
    http_reply_json(request.conn, 200, text.get());
    return true;
}

bool on_query(HttpRequest& request) {
    const auto name = request.query("name", 32);
    const auto agent = request.header("User-Agent");
    if (!name) {
        http_reply_error(request.conn, 400, request.has_query("name") ? "Bad name" : "No name");
        return true;
    }
    // The format puts no quotes around either %s, as http_json_quote supplies them. Its temporary
    // strings live until the call returns.
    http_reply_jsonf(request.conn, "{\"name\":%s,\"agent\":%s}", http_json_quote(*name).c_str(),
                     http_json_quote(agent.value_or("")).c_str());
    return true;
}

/// Takes the body as it comes, as an upload to the card does.
struct Upload final : ConnectionContext {
    explicit Upload(size_t expected) : expected(expected) {}

    // With 10 bytes expected, a chunk of 7 sets the timeout and a further 3 bring the reply; a
    // further 4 make 11, which is refused with a 400 and a close.
    void on_data(mg_connection* conn, std::span<const uint8_t> bytes) override {
        received += bytes.size();
        if (received > expected) {
            http_reply_error(conn, 400, "Body longer than announced", HttpAfter::Close);
        } else if (received == expected) {
            http_reply_jsonf(conn, "{\"received\":%zu}", received);
        } else {
            set_timeout(5s);
        }
    }
    void on_timeout(mg_connection* conn) override {
        http_reply_error(conn, 408, "Request Timeout", HttpAfter::Close);
    }

    size_t expected;
    size_t received = 0;
};

bool on_upload_head(HttpRequest& request) {
    // At this stage the body length is what the head announces, not what has arrived.
    http_attach<Upload>(request, request.msg->body.len);
    return true;
}

bool on_upload(HttpRequest&) {
    daxo_crash("a streamed body reached the handler of whole requests");
}

/// Replies once its wait is over, as an endpoint that asks a service does.
struct Later final : ConnectionContext {
    Later() { set_timeout(2s); }
    void on_timeout(mg_connection* conn) override { http_reply_ok(conn); }
};

bool on_later(HttpRequest& request) {
    http_attach<Later>(request);
    return true;
}

struct Echo final : ConnectionContext {
    void on_open(mg_connection* conn) override { mg_ws_send(conn, "hello", 5, WEBSOCKET_OP_TEXT); }
    void on_message(mg_connection* conn, mg_ws_message* message) override {
        // The low four bits of a frame's flags are its opcode: 0x81, a final text frame, gives 1.
        const int opcode = message->flags & 0x0F;
        if (opcode == WEBSOCKET_OP_TEXT || opcode == WEBSOCKET_OP_BINARY) {
            mg_ws_send(conn, message->data.buf, message->data.len, opcode);
        }
        if (message->data.len == 4 && memcmp(message->data.buf, "quit", 4) == 0) {
            websocket_close(conn, WebSocketCloseGoingAway, "bye");
        }
    }
};

bool on_stream(HttpRequest& request) {
    if (!request.path.empty()) return false;
    // Mongoose raises its open event within mg_ws_upgrade, so the context must be attached before
    // it for the greeting to go out.
    http_attach<Echo>(request);
    mg_ws_upgrade(request.conn, request.msg, "Access-Control-Allow-Origin: *\r\n");
    return true;
}

constexpr HttpHandler kApiRoutes[] = {
    {"echo", HttpMethodPost | HttpMethodPut, on_echo},
    {"query", HttpMethodGet | HttpMethodDelete, on_query},
    {"upload", HttpMethodPost, on_upload, on_upload_head},
    {"later", HttpMethodGet, on_later},
    {"stream", HttpMethodWebSocket, on_stream},
};

bool on_api(HttpRequest& request) {
    return http_handle_request(request, kApiRoutes);
}

bool on_api_head(HttpRequest& request) {
    return http_handle_headers(request, kApiRoutes);
}

bool on_page(HttpRequest& request) {
    http_reply(request.conn, 200, "Content-Type: text/html\r\n", "<!doctype html><p>Zelpora</p>");
    return true;
}

constexpr HttpHandler kRoot[] = {
    {"/api", HttpMethodAny, on_api, on_api_head},
    {"", HttpMethodGet, on_page},
};

}  // namespace

namespace fuzz {

// The header's extern declaration gives this const external linkage; without that include it would
// be local to this unit.
const std::span<const HttpHandler> kRootRoutes{kRoot};

}  // namespace fuzz
