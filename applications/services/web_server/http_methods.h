#pragma once

#include "applications/services/web_server/http.h"

struct HttpMethodName {
    const char* name;
    HttpMethod method;
};

/// In the order of the lists that the server writes.
inline constexpr HttpMethodName http_methods[] = {
    {"GET", HttpMethodGet},         {"POST", HttpMethodPost},       {"DELETE", HttpMethodDelete},
    {"PUT", HttpMethodPut},         {"OPTIONS", HttpMethodOptions}, {"HEAD", HttpMethodHead},
    {"CONNECT", HttpMethodConnect}, {"PATCH", HttpMethodPatch},     {"TRACE", HttpMethodTrace},
};
