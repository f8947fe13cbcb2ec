#pragma once

#include "applications/services/web_server/http.h"

/// For `on_headers`: writes the body to a file as it comes, replies and closes. The file's folder
/// is made if need be. An upload that fails leaves what was written.
void http_upload_start(const HttpRequest& request, const char* path, bool append);

/// Whether an upload holds the file at `path`, or one below it.
bool http_upload_is_within(const char* path);
