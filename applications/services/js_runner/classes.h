/// What fetch needs of the URL, Headers, Request and Response classes. App thread only.
#pragma once

#include <quickjs.h>

#include <string>
#include <vector>

#include "lib/daxo/owned.h"
#include "lib/toolbox/string_slice.h"
#include "lib/toolbox/tls_config.h"

/// The header that marks a request as a script's; every request carries it once.
inline constexpr char kJsFetchHeaderName[] = "X-zelpora-fetch";
inline constexpr char kJsFetchHeaderValue[] = "js";

/// Header texts a request sends at most, the forced one included.
inline constexpr size_t kJsRequestMaxHeaders = 12;

/// A script's request, converted and owned: what the HTTP client is given.
struct JsRequestRecord {
    daxo::String url;
    daxo::String method{static_cast<DaxoString*>(nullptr)};  ///< Null for the client's default.
    std::vector<daxo::String> headers;                       ///< "Name: value" each.
    std::string body;
    bool has_body = false;
    TlsClientCertType client_cert = TlsClientCertTypeNone;
};

/// A Headers object from a raw header block; a block that does not parse throws Error "Error
/// parsing headers".
JSValue js_headers_alloc(JSContext* context, StringSlice headers_text);

/// A Response with status, statusText and ok, of `class_id` (the plain object class unless given),
/// whose prototype is that class's or else Response's.
JSValue js_response_alloc(JSContext* context, uint32_t status, StringSlice status_text,
                          JSClassID class_id = 1);

/// `new Request(input, init)` through the original constructor.
JSValue js_request_construct(JSContext* context, JSValueConst input, JSValueConst init);

/// Converts a Request into `record`: undefined, or the thrown value (a string for a bad URL,
/// method or header). On failure the record holds nothing.
JSValue js_fetch_request_parse(JSContext* context, JSValueConst request, JsRequestRecord* record);
