/// WebSocket connections of the web server: the rules of the protocol that Mongoose leaves open,
/// and the way the device ends one.
#pragma once

#include <cstdint>
#include <string_view>

struct mg_connection;
struct mg_ws_message;

/// Close codes, as the protocol numbers them.
enum WebSocketCloseCode : uint16_t {
    WebSocketCloseGoingAway = 1001,
    WebSocketCloseProtocolError = 1002,
    WebSocketCloseInvalidData = 1007,
    WebSocketCloseMessageTooBig = 1009,
    WebSocketCloseInternalError = 1011,
    WebSocketCloseTryAgainLater = 1013,
};

/// Sends a Close frame with the code and a short reason, then closes once it has left. Nothing that
/// the client sends afterwards reaches the connection's context. "WebSrv" only.
void websocket_close(mg_connection* conn, WebSocketCloseCode code, std::string_view reason);

/// From the upgrade on: fails the connection (1002) on frames the protocol forbids, which Mongoose
/// would act on (reserved bits without an extension, control frames that are long or fragmented,
/// unknown opcodes, unmasked or out-of-order fragments, a Close frame with a code that no peer may
/// send), (1007) on text or a close reason that is not UTF-8, and (1009) on a message above
/// 128 KiB.
void websocket_guard(mg_connection* conn);

/// Whether the connection's context may take this message: false once the device is closing it.
bool websocket_admits(mg_connection* conn, const mg_ws_message* message);
