// The Response that fetch makes: its head as the script sees it, and the body methods, each a
// consumer of the body that the transfer feeds it.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/fetch.h"
#include "applications/services/js_runner/js_util.h"
#include "lib/http_message/http_headers.h"
#include "lib/toolbox/utf8.h"

namespace {

JSClassID response_class;

enum class BodyKind : uint8_t { ArrayBuffer, Bytes, Json, Text, Blob, FormData };

JSValue type_error(JSContext* context, const char* message) {
    js_throw_type_error(context, message);
    return JS_GetException(context);
}

JSValue url_without_fragment(JSContext* context, const char* text) {
    const char* hash = strchr(text, '#');
    return JS_NewStringLen(context, text, hash ? static_cast<size_t>(hash - text) : strlen(text));
}

}  // namespace

JSValue js_fetch_response_alloc(JSContext* context, JsFetch* fetch, const HttpResponse& head,
                                JSValue headers, const char* url) {
    JsValue response{context,
                     js_response_alloc(context, head.status, head.status_text, response_class)};
    if (response.is_exception()) {
        JS_FreeValue(context, headers);
        return response.release();
    }
    js_set_property(context, response, "headers", headers);
    const JSValue body = js_readable_stream_alloc(context, fetch);
    if (JS_IsException(body)) return body;
    js_set_property(context, response, "body", body);
    js_set_property(context, response, "type", JS_NewString(context, "basic"));
    js_set_property(context, response, "url", url_without_fragment(context, url));
    // The Response carries the fetch from here on; its finalizer lets go of it.
    JS_SetOpaque(response, fetch);
    return response.release();
}

namespace {

void finalize_response(JSRuntime*, JSValue object) {
    if (auto* fetch = static_cast<JsFetch*>(JS_GetOpaque(object, response_class))) {
        js_fetch_response_gone(fetch);
    }
}

// Body methods.

/// The body as it arrives, on the system heap and charged to the app's budget by its capacity.
struct Bytes {
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;

    /// False when the budget refused the room.
    bool append(const uint8_t* bytes, size_t count) {
        // One byte more for the terminator that the JSON parser wants.
        if (size + count + 1 > capacity) {
            const size_t wanted = std::max(capacity * 2, size + count + 1);
            if (!js_runner_current_app()->budget.charge(wanted)) return false;
            auto* grown = static_cast<uint8_t*>(::operator new(wanted));
            if (data) {
                memcpy(grown, data, size);
                ::operator delete(data);
                js_runner_current_app()->budget.refund(capacity);
            }
            data = grown;
            capacity = wanted;
        }
        memcpy(data + size, bytes, count);
        size += count;
        data[size] = 0;
        return true;
    }

    void release() {
        if (!data) return;
        ::operator delete(data);
        js_runner_current_app()->budget.refund(capacity);
        *this = {};
    }
};

struct BodyMethod {
    JSContext* context;
    JsFetch* parent;
    JsPromise promise;
    Bytes body;
    BodyKind kind;
};

void free_array_bytes(JSRuntime*, void* capacity, void* data) {
    ::operator delete(data);
    js_runner_current_app()->budget.refund(reinterpret_cast<size_t>(capacity));
}

/// An ArrayBuffer that takes over the bytes.
JSValue array_buffer_of(JSContext* context, Bytes& bytes) {
    if (bytes.size == 0) {
        bytes.release();
        return JS_NewArrayBufferCopy(context, nullptr, 0);
    }
    const JSValue buffer = JS_NewArrayBuffer(context, bytes.data, bytes.size, free_array_bytes,
                                             reinterpret_cast<void*>(bytes.capacity), false);
    if (JS_IsException(buffer)) {
        bytes.release();
        return buffer;
    }
    bytes = {};
    return buffer;
}

JSValue uint8_array_of(JSContext* context, JSValue buffer) {
    if (JS_IsException(buffer)) return buffer;
    // The engine reads the offset and the length whatever the count says.
    JSValueConst args[] = {buffer, JS_NewInt32(context, 0), JS_UNDEFINED};
    const JSValue array = JS_NewTypedArray(context, 3, args, JS_TYPED_ARRAY_UINT8);
    JS_FreeValue(context, buffer);
    return array;
}

/// The method's result, or the exception to reject with.
JSValue finish_body(JSContext* context, BodyMethod* method, bool* fulfil) {
    Bytes& bytes = method->body;
    *fulfil = false;
    switch (method->kind) {
    case BodyKind::ArrayBuffer: *fulfil = true; return array_buffer_of(context, bytes);
    case BodyKind::Bytes:
        *fulfil = true;
        return uint8_array_of(context, array_buffer_of(context, bytes));
    case BodyKind::Json:
        *fulfil = true;
        if (bytes.size == 0) return JS_UNDEFINED;
        return JS_ParseJSON(context, reinterpret_cast<const char*>(bytes.data), bytes.size,
                            "<input>");
    case BodyKind::Text: {
        const std::string_view text{reinterpret_cast<const char*>(bytes.data), bytes.size};
        if (!utf8_is_valid(text)) return type_error(context, "Invalid UTF-8");
        *fulfil = true;
        return JS_NewStringLen(context, text.data(), text.size());
    }
    case BodyKind::Blob:
    case BodyKind::FormData:
        js_throw_error(context, "unimplemented");
        return JS_GetException(context);
    }
    daxo_crash("Unknown body method");
}

void end_body_method(BodyMethod* method, bool fulfil, JSValue value) {
    JSContext* context = method->context;
    js_fetch_set_data_sink(method->parent, nullptr, nullptr);
    if (JS_IsException(value)) {
        value = JS_GetException(context);
        fulfil = false;
    }
    js_promise_settle(context, &method->promise, fulfil, value);
    method->body.release();
    delete method;
}

bool on_body_event(JsFetch*, JsFetchDataEvent* event, void* context) {
    auto* method = static_cast<BodyMethod*>(context);
    JSContext* js = method->context;
    switch (event->type) {
    case JsFetchDataEventTypeData: {
        const bool kept = method->body.append(event->buffer, event->size);
        js_fetch_free_chunk(event->buffer, event->size);
        // A refusal marks the app, which then ends. A body cut short is none: the method rejects
        // at once, so that nothing takes a part of it for the whole meanwhile.
        if (!kept) end_body_method(method, false, js_throw_budget_exceeded(js));
        return true;
    }
    case JsFetchDataEventTypeError: {
        const JSValue reason = type_error(js, daxo_string_get_cstr(event->message));
        daxo_string_free(event->message);
        end_body_method(method, false, reason);
        return true;
    }
    case JsFetchDataEventTypeDone: {
        bool fulfil;
        const JSValue value = finish_body(js, method, &fulfil);
        end_body_method(method, fulfil, value);
        return true;
    }
    default: daxo_crash("Invalid body event");
    }
}

template <BodyKind kind>
JSValue body_method(JSContext* context, JSValueConst this_value, int, JSValueConst*) {
    auto* fetch = static_cast<JsFetch*>(js_this_data(context, this_value, response_class));
    if (!fetch) return JS_EXCEPTION;
    JsPromise promise;
    const JSValue result = js_promise_new(context, &promise);
    if (JS_IsException(result)) return result;
    auto* method = new BodyMethod{context, fetch, promise, {}, kind};
    if (!js_fetch_set_data_sink(fetch, on_body_event, method)) {
        js_promise_release(context, &method->promise);
        delete method;
        JS_FreeValue(context, result);
        return js_rejected_promise(context, "Body is already in use");
    }
    js_fetch_data_sink_ready(fetch);
    return result;
}

JSValue get_body_used(JSContext* context, JSValueConst this_value, int, JSValueConst*) {
    auto* fetch = static_cast<JsFetch*>(js_this_data(context, this_value, response_class));
    if (!fetch) return JS_EXCEPTION;
    return JS_NewBool(context, js_fetch_body_used(fetch));
}

}  // namespace

void js_setup_fetch_response(JsRunnerApp* app) {
    JSContext* context = app->context;
    JS_NewClassID(&response_class);
    const JSClassDef definition{.class_name = "Response", .finalizer = finalize_response};
    JS_NewClass(app->runtime, response_class, &definition);
    // A fetch's Response is a Response, with the body methods besides.
    const JsValue constructor{context, js_original(context, "Response")};
    const JsValue parent{context, JS_GetPropertyStr(context, constructor, "prototype")};
    const JSValue prototype = JS_NewObjectProto(context, parent);
    js_set_property_getset(context, prototype, "bodyUsed", get_body_used, nullptr);
    js_set_method(context, prototype, "arrayBuffer", body_method<BodyKind::ArrayBuffer>);
    js_set_method(context, prototype, "blob", body_method<BodyKind::Blob>);
    js_set_method(context, prototype, "bytes", body_method<BodyKind::Bytes>);
    js_set_method(context, prototype, "formData", body_method<BodyKind::FormData>);
    js_set_method(context, prototype, "json", body_method<BodyKind::Json>);
    js_set_method(context, prototype, "text", body_method<BodyKind::Text>);
    JS_SetClassProto(context, response_class, prototype);
}

JSValue js_fetch_chunk_array(JSContext* context, uint8_t* buffer, size_t size) {
    const JSValue array_buffer = JS_NewArrayBuffer(context, buffer, size, free_array_bytes,
                                                   reinterpret_cast<void*>(size), false);
    if (JS_IsException(array_buffer)) {
        js_fetch_free_chunk(buffer, size);
        return array_buffer;
    }
    return uint8_array_of(context, array_buffer);
}
