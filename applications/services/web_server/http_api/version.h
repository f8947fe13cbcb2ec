#pragma once

#include "applications/services/web_server/http.h"

/// Whether the client speaks our major version, or does not say. On false it has replied.
bool http_api_is_version_allowed(const HttpRequest& request);
