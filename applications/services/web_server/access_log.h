#pragma once

#include "applications/services/web_server/http.h"

/// The status of the reply that is queued on the connection; -1 if there is none yet.
int http_api_extract_status(mg_connection* conn);

/// Logs a request, with as much detail as "websrv_accesslog_level" asks for and without secrets.
void http_api_log_access(const HttpRequest& request, int status);
