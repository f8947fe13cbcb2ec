// Endpoints of each kind that the web server serves, on no service: for the fuzz targets that
// drive its connections.
#pragma once

#include <span>

#include "applications/services/web_server/http.h"

namespace fuzz {

/// "/api/echo" (POST, PUT: a JSON object back), "/api/query" (GET, DELETE: a query variable and a
/// header back), "/api/upload" (POST: a body streamed to a context, its length back), "/api/later"
/// (GET: a reply after a wait), "/api/stream" (a WebSocket that answers each message), and pages
/// for any other GET.
extern const std::span<const HttpHandler> kRootRoutes;

}  // namespace fuzz
