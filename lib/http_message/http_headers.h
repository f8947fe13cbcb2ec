/// HTTP header lists, method names and response status lines, as scripts and their transfers see
/// them. Any thread; a list belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/daxo/owned.h"
#include "lib/toolbox/string_slice.h"

struct HttpHeader {
    daxo::String key;
    daxo::String value;
};

/// In insertion order. Keys keep the spelling they were given; several may share one.
struct HttpHeaders {
    std::vector<HttpHeader> items;
};

HttpHeaders* http_headers_alloc();
void http_headers_free(HttpHeaders* list);

/// Empties the list and reads a raw header block: "Key: value" lines ended by CR LF, up to an empty
/// line or the end of the data. False at the first malformed byte, a NUL anywhere included; the
/// headers before it stay. A line cut off by the end of the data is dropped.
bool http_headers_parse(HttpHeaders* list, const char* data, size_t len);

size_t http_headers_get_count(const HttpHeaders* list);
const HttpHeader* http_headers_get_by_index(const HttpHeaders* list, size_t index);

/// The last header whose key matches, ignoring case; null when none does.
const HttpHeader* http_headers_get(const HttpHeaders* list, const char* key);

/// Replaces the last matching header, key spelling included, or appends one.
void http_headers_set(HttpHeaders* list, const char* key, const char* value);

/// Non-empty, and ASCII letters and digits only.
bool http_method_is_valid(const char* method);

/// Rewrites GET, POST, PUT, DELETE, HEAD and OPTIONS in any case to that spelling, in place.
void http_method_normalize(char* method);

struct HttpResponse {
    uint32_t status;
    StringSlice status_text;  ///< Into the caller's data, without the line end.
    StringSlice headers;      ///< Everything after the status line.
};

void http_response_init(HttpResponse* response);

/// Reads "HTTP/d.d nnn reason" CR LF. False when the line is malformed; the response may then be
/// partly written.
bool http_response_parse(HttpResponse* response, const char* data, size_t len);
