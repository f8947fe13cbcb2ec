/// The module behind "/api": it guards every endpoint, and routes to them.
#pragma once

#include "applications/services/web_server/http.h"

/// Starts the modules and loads the access settings. Waits for the token store.
void http_api_root_start();

/// Refuses a client without access or of another API version, before its body is read.
bool http_api_root_hdr_callback(HttpRequest& request);

bool http_api_root_callback(HttpRequest& request);
