#pragma once

#include "applications/services/web_server/http.h"

/// Serves the files of "/assets/www/", or their ".gz" forms. Always replies.
bool http_static_pages_callback(HttpRequest& request);
