/*
 * Gives the server's API version as text and compares a caller's version with it, after checking
 * the pointer.
 */
#include "applications/services/web_server/web_server.h"
#include "lib/daxo/core/check.h"

void web_server_get_api_version_string(DaxoString* out) {
    daxo_check(out);
    semver_to_string(&web_server_api_version, out);
}

bool web_server_is_api_version_compatible(const SemVer* version) {
    daxo_check(version);
    return semver_compare(version, &web_server_api_version) != SemVerOrderingNewer;
}
