/// The local HTTP API.
#pragma once

#include "lib/toolbox/semver.h"

inline constexpr SemVer web_server_api_version = {27, 15, 0};

/// Sets `out` to "major.minor.patch".
void web_server_get_api_version_string(DaxoString* out);
