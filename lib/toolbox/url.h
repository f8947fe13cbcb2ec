#pragma once

#include "lib/toolbox/string_slice.h"

/// An absolute URL, checked, normalised and taken apart.
struct Url;

/// The examples are those of "svc://box:8080/a?q=1#top".
enum UrlPartId {
    UrlPartIdHref,      ///< All of it.
    UrlPartIdRequest,   ///< "svc://box:8080/a?q=1"
    UrlPartIdOrigin,    ///< "svc://box:8080"
    UrlPartIdProtocol,  ///< "svc:"
    UrlPartIdHost,      ///< "box:8080"
    UrlPartIdHostname,  ///< "box"
    UrlPartIdPort,      ///< "8080"
    UrlPartIdPathname,  ///< "/a"; "/" when the URL has none.
    UrlPartIdSearch,    ///< "?q=1"
    UrlPartIdHash,      ///< "#top"
    UrlPartIdMax,
};

Url* url_alloc();
void url_free(Url* instance);

/// Parses a URL with at least a protocol and a host name. Those two are lower-cased; in the path,
/// search and hash, bytes that a URL may not hold are percent-encoded. On false all parts are
/// empty.
bool url_parse(Url* instance, const char* source_str);

/// One part, empty when absent. It is valid until the next parse.
const StringSlice* url_get_part(const Url* instance, UrlPartId part_id);
