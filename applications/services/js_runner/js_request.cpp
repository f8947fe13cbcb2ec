// Request: a plain holder of fetch's options, and its conversion into what the client sends.
#include <algorithm>
#include <array>
#include <cstring>

#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/classes.h"
#include "applications/services/js_runner/js_util.h"
#include "lib/http_message/http_headers.h"
#include "lib/toolbox/url.h"

namespace {

constexpr char kTag[] = "JsFetchRequest";

/// The plain object class of the engine.
constexpr JSClassID kPlainObjectClass = 1;

constexpr std::array<const char*, 5> kMembers{"url", "method", "headers", "body", "dispatcher"};

/// The script's own headers stop here, so that the forced one always has room.
constexpr size_t kMaxScriptHeaders = kJsRequestMaxHeaders - 1;

/// Copies `key` when `source` has it, as an own property: an inherited setter never runs.
bool copy_property(JSContext* context, JSValueConst target, JSValueConst source, const char* key) {
    if (!js_object_has_property(context, source, key)) return true;
    const JSValue value = JS_GetPropertyStr(context, source, key);
    if (JS_IsException(value)) return false;
    js_set_property(context, target, key, value);
    return true;
}

JSValue constructor(JSContext* context, JSValueConst new_target, int argc, JSValueConst* argv) {
    if (!js_check_new(context, new_target)) return JS_EXCEPTION;
    const JSValueConst input = argc > 0 ? argv[0] : JS_UNDEFINED;
    const JSValueConst init = argc > 1 ? argv[1] : JS_UNDEFINED;
    if (!JS_IsUndefined(init) && !JS_IsNull(init) && !JS_IsObject(init)) {
        return js_throw_type_error(context, "Invalid parameter");
    }
    JsValue request{context, js_new_object_for(context, new_target, kPlainObjectClass)};
    if (request.is_exception()) return request.release();
    if (JS_IsString(input)) {
        js_set_property(context, request, "url", JS_DupValue(context, input));
    } else if (js_is_instance_of(context, input, "Request")) {
        for (const char* key : kMembers) {
            if (!copy_property(context, request, input, key)) return JS_EXCEPTION;
        }
    } else {
        return js_throw_type_error(context, "Invalid URL");
    }
    if (JS_IsObject(init)) {
        for (const char* key : kMembers) {
            if (!copy_property(context, request, init, key)) return JS_EXCEPTION;
        }
    }
    return request.release();
}

JSValue throw_text(JSContext* context, const char* text) {
    return JS_Throw(context, JS_NewString(context, text));
}

/// The member's value, or undefined when it is missing (an undefined member counts as missing).
JSValue member(JSContext* context, JSValueConst object, const char* key) {
    if (!js_object_has_property(context, object, key)) return JS_UNDEFINED;
    return JS_GetPropertyStr(context, object, key);
}

bool is_token_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c != 0 && strchr("!#$%&'*+-.^_`|~", c));
}

bool is_valid_name(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, is_token_char);
}

bool is_valid_value(std::string_view value) {
    return std::ranges::all_of(value, [](char c) { return c >= ' ' && c <= '~'; });
}

bool contains_forced_name(std::string_view name) {
    const std::string_view forced = kJsFetchHeaderName;
    if (name.size() < forced.size()) return false;
    for (size_t at = 0; at + forced.size() <= name.size(); ++at) {
        if (strncasecmp(name.data() + at, forced.data(), forced.size()) == 0) return true;
    }
    return false;
}

daxo::String forced_header() {
    return daxo::String{
        daxo_string_alloc_printf("%s: %s", kJsFetchHeaderName, kJsFetchHeaderValue)};
}

JSValue parse_url(JSContext* context, JSValueConst request, JsRequestRecord* record) {
    const JsValue value{context, member(context, request, "url")};
    if (value.is_exception()) return JS_EXCEPTION;
    const JsCString text{context, value};
    if (!text) return JS_EXCEPTION;
    daxo::Owned<Url, url_free> url{url_alloc()};
    if (!text.is_whole() || !url_parse(url, text.c_str()))
        return throw_text(context, "Invalid URL");
    const StringSlice* part = url_get_part(url, UrlPartIdRequest);
    daxo_string_set_strn(record->url, part->first_char, part->length);
    return JS_UNDEFINED;
}

JSValue parse_method(JSContext* context, JSValueConst request, JsRequestRecord* record) {
    const JsValue value{context, member(context, request, "method")};
    if (value.is_exception()) return JS_EXCEPTION;
    if (JS_IsUndefined(value)) return JS_UNDEFINED;
    daxo::String text{js_value_to_daxo_string(context, value)};
    if (!text.get()) return JS_EXCEPTION;
    if (!http_method_is_valid(text.c_str())) return throw_text(context, "Invalid method");
    // In place: the string's own buffer, same length.
    http_method_normalize(const_cast<char*>(text.c_str()));
    record->method = std::move(text);
    return JS_UNDEFINED;
}

JSValue parse_device_key(JSContext* context, JSValueConst request, JsRequestRecord* record) {
    constexpr std::array<const char*, 3> kPath{"dispatcher", "connect", "useDeviceKey"};
    const JsValue value{context, js_object_get_nested_property(context, request, kPath)};
    if (value.is_exception()) return JS_EXCEPTION;
    const int use_key = JS_ToBool(context, value);
    if (use_key < 0) return JS_EXCEPTION;
    record->client_cert = use_key ? TlsClientCertTypeDevice : TlsClientCertTypeNone;
    return JS_UNDEFINED;
}

/// One of the script's headers; false when it threw.
bool add_header(JSContext* context, JSValueConst headers, JSAtom atom, bool* forced_added,
                JsRequestRecord* record) {
    const JsValue name_value{context, JS_AtomToString(context, atom)};
    const JsCString name{context, name_value};
    if (!name) return false;
    const JsValue value_value{context, JS_GetProperty(context, headers, atom)};
    if (value_value.is_exception()) return false;
    const JsCString value{context, value_value};
    if (!value) return false;
    if (!is_valid_name(name.view()) || !is_valid_value(value.view())) {
        throw_text(context, "Invalid header");
        return false;
    }
    if (contains_forced_name(name.view())) {
        if (*forced_added) {
            DAXO_LOG_W(kTag, "%s header duplication", kJsFetchHeaderName);
            return true;
        }
        DAXO_LOG_W(kTag, "%s header override", kJsFetchHeaderName);
        record->headers.push_back(forced_header());
        *forced_added = true;
        return true;
    }
    record->headers.push_back(
        daxo::String{daxo_string_alloc_printf("%s: %s", name.c_str(), value.c_str())});
    return true;
}

JSValue parse_headers(JSContext* context, JSValueConst request, JsRequestRecord* record) {
    const JsValue headers{context, member(context, request, "headers")};
    if (headers.is_exception()) return JS_EXCEPTION;
    bool forced_added = false;
    if (!JS_IsUndefined(headers)) {
        if (!JS_IsObject(headers)) return throw_text(context, "Headers is not an object");
        JSPropertyEnum* names = nullptr;
        uint32_t count = 0;
        if (JS_GetOwnPropertyNames(context, &names, &count, headers,
                                   JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
            return JS_EXCEPTION;
        }
        bool failed = false;
        for (uint32_t i = 0; i < count && !failed && record->headers.size() < kMaxScriptHeaders;
             ++i) {
            failed = !add_header(context, headers, names[i].atom, &forced_added, record);
        }
        for (uint32_t i = 0; i < count; ++i) JS_FreeAtom(context, names[i].atom);
        js_free(context, names);
        if (failed) return JS_EXCEPTION;
    }
    if (!forced_added) record->headers.push_back(forced_header());
    return JS_UNDEFINED;
}

JSValue parse_body(JSContext* context, JSValueConst request, JsRequestRecord* record) {
    const JsValue body{context, member(context, request, "body")};
    if (body.is_exception()) return JS_EXCEPTION;
    // A body of undefined or null is no body, not the text of either.
    if (JS_IsUndefined(body) || JS_IsNull(body)) return JS_UNDEFINED;
    const JsCString text{context, body};
    if (!text) return JS_EXCEPTION;
    record->body.assign(text.view());
    record->has_body = true;
    return JS_UNDEFINED;
}

}  // namespace

void js_setup_request(JsRunnerApp* app) {
    js_define_class(app->context, "Request", constructor, 2, 0, JS_NewObject(app->context));
}

JSValue js_request_construct(JSContext* context, JSValueConst input, JSValueConst init) {
    JSValueConst args[] = {input, init};
    return js_object_construct(context, "Request", args);
}

JSValue js_fetch_request_parse(JSContext* context, JSValueConst request, JsRequestRecord* record) {
    *record = {};
    if (!js_is_instance_of(context, request, "Request")) {
        return JS_Throw(context, JS_NewString(context, "Invalid request"));
    }
    using Step = JSValue (*)(JSContext*, JSValueConst, JsRequestRecord*);
    for (const Step step : {parse_url, parse_method, parse_device_key, parse_headers, parse_body}) {
        if (JS_IsException(step(context, request, record))) {
            *record = {};
            return JS_GetException(context);
        }
    }
    return JS_UNDEFINED;
}
