/// The local HTTP API.
#pragma once

#include "lib/toolbox/semver.h"

struct mg_mgr;

inline constexpr SemVer web_server_api_version = {27, 15, 0};

/// Sets `out` to "major.minor.patch".
void web_server_get_api_version_string(DaxoString* out);

/// Whether something that needs `version` can run here: it is not newer than ours.
bool web_server_is_api_version_compatible(const SemVer* version);

/// The server's event manager, once it serves. Other threads may only pass it to `mg_wakeup`.
mg_mgr* web_srv_get_mgr();
