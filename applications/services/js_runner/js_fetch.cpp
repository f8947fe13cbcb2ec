// fetch(input, init): a thread per transfer runs the HTTP client, whose callbacks become events on
// the app's queue; the app thread settles the promise, makes the Response and feeds its body to one
// consumer, a body method or the body stream.
#include <algorithm>
#include <cstring>
#include <new>

#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/fetch.h"
#include "applications/services/js_runner/js_util.h"
#include "lib/fetch/fetch.h"
#include "lib/http_message/http_headers.h"
#include "lib/toolbox/utf8.h"

namespace {

constexpr char kTag[] = "JsFetch";
constexpr uint32_t kFetchStack = 10240;
constexpr uint32_t kEventQueueSize = 32;
/// The thread's stack, the record, the client and the request's texts.
constexpr size_t kFetchCharge = kFetchStack + 4096;
constexpr char kConnectionClosed[] = "Connection closed unexpectedly";
/// Body bytes that may wait for the script, beyond which the transfer stops reading: the peer is
/// then held by TCP's window, and a script that never reads holds no more than this.
constexpr size_t kBodyWindow = 32 * 1024;
constexpr uint32_t kRoom = 1;
/// What the client reports of a connection that closed before the head, among others.
constexpr char kIncompleteBody[] = "Incomplete response body";

JSClassID response_class;

enum class BodyKind : uint8_t { ArrayBuffer, Bytes, Json, Text, Blob, FormData };

}  // namespace

struct JsFetch {
    JsRunnerApp* app;
    daxo::Queue<JsFetchEvent>* event_queue;
    JsRequestRecord request;
    std::deque<JsFetchDataEvent> chunk_queue;
    struct {
        ChildStatus status = ChildStatusNotYet;
        DaxoThread* thread = nullptr;
        Fetch* client = nullptr;
    } fetch;
    struct {
        ChildStatus status = ChildStatusNotYet;
        JsFetchDataSinkCallback on_event = nullptr;
        void* context = nullptr;
        bool feeding = false;
    } sink;
    struct {
        ChildStatus status = ChildStatusNotYet;
        JsPromise promise;
    } promise;
    struct {
        ChildStatus status = ChildStatusNotYet;
    } response;
    int holders = 0;          ///< Body streams alive.
    bool body_ended = false;  ///< Done or an error came.
    /// Body bytes that the Fetch thread has posted and the script has not taken nor given up. Any
    /// thread.
    std::atomic<size_t> waiting{0};
    std::atomic<bool> stopping{false};  ///< Any thread: the transfer is being stopped.
    daxo::Owned<DaxoEventFlag, daxo_event_flag_free> room{daxo_event_flag_alloc()};
};

namespace {

// The Fetch thread: the client and the queue, nothing else.

void post(JsFetch* fetch, JsFetchEvent event) {
    event.instance = fetch;
    daxo_check(fetch->event_queue->put(event));
}

uint8_t* copy_bytes(const void* data, size_t size) {
    auto* buffer = static_cast<uint8_t*>(::operator new(size + 1));
    memcpy(buffer, data, size);
    buffer[size] = 0;
    return buffer;
}

void on_header(const char* head, size_t size, void* context) {
    post(static_cast<JsFetch*>(context),
         {.type = JsFetchEventTypeHeaders, .buffer = copy_bytes(head, size), .size = size});
}

void on_rx_data(const uint8_t* data, size_t size, void* context) {
    if (size == 0) return;
    auto* fetch = static_cast<JsFetch*>(context);
    fetch->waiting += size;
    post(fetch, {.type = JsFetchEventTypeRxData, .buffer = copy_bytes(data, size), .size = size});
    // The client reads nothing more while this waits.
    while (fetch->waiting.load() > kBodyWindow && !fetch->stopping.load()) {
        daxo_event_flag_wait(fetch->room.get(), kRoom, DaxoFlagWaitAny, DaxoWaitForever);
    }
}

void on_error(const char* message, void* context) {
    post(static_cast<JsFetch*>(context),
         {.type = JsFetchEventTypeError, .message = daxo_string_alloc_printf("%s", message)});
}

int32_t fetch_thread(void* context) {
    auto* fetch = static_cast<JsFetch*>(context);
    Fetch* client = fetch->fetch.client;
    fetch_set_callback_context(client, fetch);
    fetch_set_header_callback(client, on_header);
    fetch_set_error_callback(client, on_error);
    fetch_set_rx_data_callback(client, on_rx_data);

    const JsRequestRecord& record = fetch->request;
    FetchRequest request{};
    request.url = record.url.c_str();
    request.method = record.method.get() ? record.method.c_str() : nullptr;
    daxo_check(record.headers.size() <= kFetchMaxHeaders);
    for (const daxo::String& header : record.headers) {
        request.headers.data[request.headers.count++] = header.c_str();
    }
    if (record.has_body) {
        request.body = {reinterpret_cast<const uint8_t*>(record.body.data()),
                        static_cast<uint32_t>(record.body.size())};
    }
    tls_config_init(&request.tls_config);
    request.tls_config.client_cert_info.type = record.client_cert;

    if (fetch_run(client, &request) == FetchStatusOk) post(fetch, {.type = JsFetchEventTypeDone});
    post(fetch, {.type = JsFetchEventTypeThreadExit});
    return 0;
}

// The app thread.

/// Body bytes that left the queues: the Fetch thread may read on.
void make_room(JsFetch* fetch, size_t size) {
    fetch->waiting -= size;
    daxo_event_flag_set(fetch->room.get(), kRoom);
}

void free_data_event(JsFetch* fetch, JsFetchDataEvent& event) {
    if (event.type == JsFetchDataEventTypeData) {
        js_fetch_free_chunk(event.buffer, event.size);
        make_room(fetch, event.size);
    }
    if (event.message) daxo_string_free(event.message);
    event = {};
}

void free_chunks(JsFetch* fetch) {
    for (JsFetchDataEvent& event : fetch->chunk_queue) free_data_event(fetch, event);
    fetch->chunk_queue.clear();
}

void free_if_not_running(JsFetch* fetch) {
    const bool running =
        fetch->sink.status == ChildStatusRunning || fetch->fetch.status == ChildStatusRunning ||
        fetch->response.status == ChildStatusRunning ||
        fetch->promise.status == ChildStatusRunning || fetch->sink.feeding || fetch->holders > 0;
    if (running) return;
    free_chunks(fetch);
    JsRunnerApp* app = fetch->app;
    delete fetch;
    app->budget.refund(kFetchCharge);
}

/// Gives the consumer what it takes. The caller then tries to free the fetch, once.
void feed(JsFetch* fetch) {
    if (!fetch->sink.on_event || fetch->sink.feeding) return;
    fetch->sink.feeding = true;
    while (!fetch->chunk_queue.empty() && fetch->sink.status == ChildStatusRunning) {
        JsFetchDataEvent event = fetch->chunk_queue.front();
        fetch->chunk_queue.pop_front();
        const size_t taken = event.type == JsFetchDataEventTypeData ? event.size : 0;
        if (!fetch->sink.on_event(fetch, &event, fetch->sink.context)) {
            fetch->chunk_queue.push_front(event);
            break;
        }
        if (taken) make_room(fetch, taken);
    }
    fetch->sink.feeding = false;
}

/// Once nobody can read the body, what came of it goes at once.
void sink_done(JsFetch* fetch) {
    fetch->sink = {.status = ChildStatusDone, .feeding = fetch->sink.feeding};
    free_chunks(fetch);
}

void stop_client(JsFetch* fetch) {
    if (fetch->fetch.status != ChildStatusRunning) return;
    fetch_stop(fetch->fetch.client);
    fetch->stopping = true;
    daxo_event_flag_set(fetch->room.get(), kRoom);
}

/// A consumer is attached, or may still come through the Response or its body stream. Else nobody
/// reads the body again.
bool body_readable(const JsFetch* fetch) {
    return fetch->sink.status == ChildStatusRunning ||
           (fetch->sink.status == ChildStatusNotYet &&
            (fetch->response.status == ChildStatusRunning || fetch->holders > 0));
}

void queue_body_event(JsFetch* fetch, JsFetchDataEvent event) {
    fetch->chunk_queue.push_back(event);
    feed(fetch);
}

JSValue type_error(JSContext* context, const char* message) {
    js_throw_type_error(context, message);
    return JS_GetException(context);
}

void reject_promise(JsFetch* fetch, JSValue reason) {
    fetch->promise.status = ChildStatusDone;
    js_promise_settle(fetch->app->context, &fetch->promise.promise, false, reason);
}

void on_error_event(JsFetch* fetch, DaxoString* message) {
    JSContext* context = fetch->app->context;
    fetch->body_ended = true;
    if (fetch->promise.status == ChildStatusRunning) {
        // Without a head no length was promised: the connection closed before any response.
        const char* text = daxo_string_get_cstr(message);
        if (strcmp(text, kIncompleteBody) == 0) text = kConnectionClosed;
        fetch->response.status = ChildStatusDone;
        reject_promise(fetch, type_error(context, text));
    }
    if (body_readable(fetch)) {
        queue_body_event(fetch, {.type = JsFetchDataEventTypeError, .message = message});
    } else {
        daxo_string_free(message);
    }
    free_if_not_running(fetch);
}

JSValue url_without_fragment(JSContext* context, const daxo::String& url) {
    const char* text = url.c_str();
    const char* hash = strchr(text, '#');
    return JS_NewStringLen(context, text, hash ? static_cast<size_t>(hash - text) : strlen(text));
}

JSValue make_response(JSContext* context, JsFetch* fetch, const HttpResponse& head,
                      JSValue headers) {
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
    js_set_property(context, response, "url", url_without_fragment(context, fetch->request.url));
    // The Response carries the fetch from here on; its finalizer lets go of it.
    JS_SetOpaque(response, fetch);
    fetch->response.status = ChildStatusRunning;
    return response.release();
}

void on_headers_event(JsFetch* fetch, uint8_t* block, size_t size) {
    JSContext* context = fetch->app->context;
    if (fetch->promise.status != ChildStatusRunning) {
        DAXO_LOG_E(kTag, "Unexpected headers");
        ::operator delete(block);
        return;
    }
    HttpResponse head;
    http_response_init(&head);
    if (!http_response_parse(&head, reinterpret_cast<const char*>(block), size)) {
        DAXO_LOG_E(kTag, "Failed to parse response");
    }
    JSValue headers = js_headers_alloc(context, head.headers);
    JSValue response = JS_EXCEPTION;
    if (!JS_IsException(headers)) response = make_response(context, fetch, head, headers);
    ::operator delete(block);
    if (JS_IsException(response)) {
        fetch->response.status = ChildStatusDone;
        sink_done(fetch);
        stop_client(fetch);
        reject_promise(fetch, JS_GetException(context));
    } else {
        fetch->promise.status = ChildStatusDone;
        js_promise_settle(context, &fetch->promise.promise, true, response);
    }
    free_if_not_running(fetch);
}

void on_rx_data_event(JsFetch* fetch, uint8_t* buffer, size_t size) {
    // What nobody can read goes at once. A refused charge marks the app, which then ends.
    if (!body_readable(fetch) || !fetch->app->budget.charge(size)) {
        ::operator delete(buffer);
        make_room(fetch, size);
        return;
    }
    fetch->chunk_queue.push_back(
        {.type = JsFetchDataEventTypeData, .buffer = buffer, .size = size});
    feed(fetch);
    free_if_not_running(fetch);
}

void on_done_event(JsFetch* fetch) {
    if (fetch->promise.status == ChildStatusRunning) {
        return on_error_event(fetch, daxo_string_alloc_printf("%s", kConnectionClosed));
    }
    fetch->body_ended = true;
    if (body_readable(fetch)) queue_body_event(fetch, {.type = JsFetchDataEventTypeDone});
    free_if_not_running(fetch);
}

void on_thread_exit_event(JsFetch* fetch) {
    daxo_thread_join(fetch->fetch.thread);
    daxo_thread_free(std::exchange(fetch->fetch.thread, nullptr));
    fetch->fetch.status = ChildStatusDone;
    fetch_free(std::exchange(fetch->fetch.client, nullptr));
    js_runner_del_fetch_thread(fetch->app, fetch);
    // A stopped transfer sends neither Done nor an error, and its reader would wait forever.
    if (fetch->promise.status == ChildStatusRunning || !fetch->body_ended) {
        return on_error_event(fetch, daxo_string_alloc_printf("%s", kConnectionClosed));
    }
    free_if_not_running(fetch);
}

void on_event_queue(DaxoEventLoopObject*, void* context) {
    auto* app = static_cast<JsRunnerApp*>(context);
    const auto event = app->fetch_events->take(0ms);
    daxo_check(event);
    js_runner_app_callback(app, [&] { js_fetch_process_event(&*event); });
}

void finalize_response(JSRuntime*, JSValue object) {
    auto* fetch = static_cast<JsFetch*>(JS_GetOpaque(object, response_class));
    if (!fetch) return;
    fetch->response.status = ChildStatusDone;
    if (fetch->sink.status != ChildStatusRunning && !fetch->holders) sink_done(fetch);
    free_if_not_running(fetch);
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
    JSContext* context = method->parent->app->context;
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
    JSContext* js = method->parent->app->context;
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
    auto* method = new BodyMethod{fetch, promise, {}, kind};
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

JSValue fetch_function(JSContext* context, JSValueConst, int argc, JSValueConst* argv) {
    if (argc < 1) {
        return js_rejected_promise(context, "At least 1 argument required, but only 0 passed");
    }
    JsRunnerApp* app = js_runner_current_app();
    JsRequestRecord record;
    {
        const JsValue request{
            context, js_request_construct(context, argv[0], argc > 1 ? argv[1] : JS_UNDEFINED)};
        if (request.is_exception()) {
            return js_rejected_promise_from_exception(context, JS_GetException(context));
        }
        const JSValue failure = js_fetch_request_parse(context, request, &record);
        if (!JS_IsUndefined(failure)) return js_rejected_promise_from_exception(context, failure);
    }
    if (!app->budget.charge(kFetchCharge)) return js_throw_budget_exceeded(context);
    auto* fetch = new JsFetch{.app = app, .event_queue = app->fetch_events};
    fetch->request = std::move(record);
    const JSValue promise = js_promise_new(context, &fetch->promise.promise);
    if (JS_IsException(promise)) {
        delete fetch;
        app->budget.refund(kFetchCharge);
        return promise;
    }
    fetch->promise.status = ChildStatusRunning;
    fetch->fetch.status = ChildStatusRunning;
    fetch->fetch.client = fetch_alloc();
    fetch->fetch.thread = daxo_thread_alloc_ex("Fetch", kFetchStack, fetch_thread, fetch);
    js_runner_add_fetch_thread(app, fetch);
    daxo_thread_start(fetch->fetch.thread);
    return promise;
}

}  // namespace

void js_setup_fetch(JsRunnerApp* app) {
    JSContext* context = app->context;
    app->fetch_events = new daxo::Queue<JsFetchEvent>(kEventQueueSize);
    daxo_event_loop_subscribe_message_queue(app->event_loop->get(), app->fetch_events->get(),
                                            DaxoEventLoopEventIn, on_event_queue, app);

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

    js_setup_readable_stream(app);
    const JsValue global{context, JS_GetGlobalObject(context)};
    js_set_property(context, global, "fetch", JS_NewCFunction(context, fetch_function, "fetch", 2));
}

void js_fetch_release(JsRunnerApp* app) {
    if (!app->fetch_events) return;
    daxo_event_loop_unsubscribe(app->event_loop->get(), app->fetch_events->get());
    delete std::exchange(app->fetch_events, nullptr);
}

void js_fetch_process_event(const JsFetchEvent* event) {
    JsFetch* fetch = event->instance;
    switch (event->type) {
    case JsFetchEventTypeHeaders: return on_headers_event(fetch, event->buffer, event->size);
    case JsFetchEventTypeRxData: return on_rx_data_event(fetch, event->buffer, event->size);
    case JsFetchEventTypeError: return on_error_event(fetch, event->message);
    case JsFetchEventTypeDone: return on_done_event(fetch);
    case JsFetchEventTypeThreadExit: return on_thread_exit_event(fetch);
    default: daxo_crash("Invalid fetch event");
    }
}

bool js_fetch_set_data_sink(JsFetch* fetch, JsFetchDataSinkCallback callback, void* context) {
    if (fetch->sink.status == ChildStatusNotYet && callback) {
        fetch->sink.status = ChildStatusRunning;
        fetch->sink.on_event = callback;
        fetch->sink.context = context;
        return true;
    }
    if (callback || fetch->sink.status == ChildStatusDone) return false;
    // Detached, or given up before anyone read it.
    sink_done(fetch);
    free_if_not_running(fetch);
    return true;
}

void js_fetch_data_sink_ready(JsFetch* fetch) {
    feed(fetch);
    free_if_not_running(fetch);
}

bool js_fetch_cancel(JsFetch* fetch) {
    if (fetch->sink.status == ChildStatusRunning) return false;
    sink_done(fetch);
    stop_client(fetch);
    free_if_not_running(fetch);
    return true;
}

void js_fetch_abort(JsFetch* fetch) {
    stop_client(fetch);
}

bool js_fetch_body_used(const JsFetch* fetch) {
    return fetch->sink.status != ChildStatusNotYet;
}

void js_fetch_hold(JsFetch* fetch) {
    ++fetch->holders;
}

void js_fetch_drop(JsFetch* fetch) {
    daxo_check(fetch->holders > 0);
    --fetch->holders;
    if (fetch->response.status == ChildStatusDone && fetch->sink.status != ChildStatusRunning &&
        !fetch->holders) {
        sink_done(fetch);
    }
    free_if_not_running(fetch);
}

void js_fetch_free_chunk(uint8_t* buffer, size_t size) {
    ::operator delete(buffer);
    js_runner_current_app()->budget.refund(size);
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

void js_fetch_abort_all(JsRunnerApp* app) {
    for (void* slot : app->fetches) {
        if (slot) js_fetch_abort(static_cast<JsFetch*>(slot));
    }
}
