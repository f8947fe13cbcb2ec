/// Decides whether a request may use the API.
#pragma once

#include "applications/services/api_tokens/api_tokens.h"
#include "applications/services/web_server/http.h"
#include "applications/services/web_server/http_api/access_settings.h"
#include "lib/daxo/record.h"

enum HttpApiAccessStatus : uint8_t {
    HttpApiAccessStatusDenied = 1,
    HttpApiAccessStatusGranted = 2,  ///< A bit of all that follow.
    HttpApiAccessStatusGrantedToAll = 6,
    HttpApiAccessStatusGrantedViaUserPassword = 10,
    HttpApiAccessStatusGrantedViaToken = 18,
    HttpApiAccessStatusGrantedViaEndpointAllowList = 34,
    HttpApiAccessStatusGrantedViaNetifAllowList = 66,
};

struct HttpApiAccessStatusEx {
    HttpApiAccessStatus status;
    std::string token = {};  ///< The API token that admitted the request, if one did.

    bool is_granted() const { return status & HttpApiAccessStatusGranted; }
};

class AccessControl {
public:
    /// `request.path` is relative to "/api/". Also notes whether it comes from a script app.
    HttpApiAccessStatusEx decide(const HttpRequest& request);

    AccessSettings& settings() { return settings_; }
    ApiTokens* tokens() const { return tokens_; }

private:
    HttpApiAccessStatusEx check_credential(const HttpRequest& request, bool is_on_usb);

    AccessSettings settings_;
    daxo::Record<ApiTokens> tokens_{RECORD_API_TOKENS};
};
