/// The endpoints that change who has access. Both always reply.
#pragma once

#include "applications/services/web_server/http_api/access_control.h"

/// "access"
void http_api_serve_access(const HttpRequest& request, AccessSettings& settings);

/// "access/tokens", followed by `rest`.
void http_api_serve_tokens(const HttpRequest& request, std::string_view rest,
                           AccessControl& access);
