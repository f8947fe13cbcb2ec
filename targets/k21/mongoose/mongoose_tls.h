/// TLS on an outgoing Mongoose connection.
#pragma once

#include "lib/toolbox/tls_config.h"

struct mg_connection;

/// Call it from `MG_EV_CONNECT`. The server is checked against the CA bundle and the host of `url`.
/// The device's own certificate works with TLS 1.3 only, and its key store blocks the thread for
/// up to a second at a time, here and in the handshake.
///
/// On false the reason has been logged. Set `is_closing` then, not `is_draining`: what is queued
/// would leave in the clear.
[[nodiscard]] bool mongoose_tls_init(mg_connection* conn, const char* url, const TlsConfig* config);
