// fetch(input, init): a thread per transfer runs the HTTP client, whose callbacks become events on
// the app's queue; the app thread settles the promise with the Response and feeds the body to one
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
    fetch_set_callbacks(
        client,
        {.context = fetch, .on_head = on_header, .on_data = on_rx_data, .on_error = on_error});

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
    if (!JS_IsException(headers)) {
        response =
            js_fetch_response_alloc(context, fetch, head, headers, fetch->request.url.c_str());
        if (!JS_IsException(response)) fetch->response.status = ChildStatusRunning;
    }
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

    js_setup_fetch_response(app);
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

void js_fetch_response_gone(JsFetch* fetch) {
    fetch->response.status = ChildStatusDone;
    if (fetch->sink.status != ChildStatusRunning && !fetch->holders) sink_done(fetch);
    free_if_not_running(fetch);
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

void js_fetch_abort_all(JsRunnerApp* app) {
    for (void* slot : app->fetches) {
        if (slot) js_fetch_abort(static_cast<JsFetch*>(slot));
    }
}
