// A fetch Response's body as a stream: `for await`, a reader, or cancel. One consumer per body.
#include <deque>
#include <vector>

#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/fetch.h"
#include "applications/services/js_runner/js_util.h"

namespace {

/// A pending read's record on the system heap, charged to the app's budget.
constexpr size_t kReadCharge = 64;

JSClassID stream_class;
JSClassID iterator_class;
JSClassID reader_class;

struct JsReadableStream {
    JsFetch* held;    ///< Kept alive by this record until it is freed.
    JsFetch* parent;  ///< The consumer's fetch; null once detached.
    std::deque<JsPromise> promise_queue;
    bool data_expected = true;
    bool has_closed_promise = false;
    JsPromise closed_promise;
    bool is_error = false;
    bool is_iterator = false;  ///< `for await` rather than a reader.
    ChildStatus readable_stream_status = ChildStatusRunning;
    ChildStatus async_iterator_status = ChildStatusNotYet;
};

/// Promises that a finalizer could not settle, since finalizers run no script: settled from the
/// event loop.
struct Pended {
    JSContext* context;
    std::vector<JsPromise> reads;
    JsPromise closed;
    bool has_closed = false;
};

JSValue done_result(JSContext* context, JSValue value = JS_UNDEFINED) {
    return js_iterator_result(context, true, value);
}

void settle_pended(void* context) {
    auto* pended = static_cast<Pended*>(context);
    JSContext* js = pended->context;
    for (JsPromise& read : pended->reads) js_promise_settle(js, &read, true, done_result(js));
    if (pended->has_closed) js_promise_settle(js, &pended->closed, true, JS_UNDEFINED);
    delete pended;
    js_run_jobs();
}

void release_promise(JSRuntime* runtime, JsPromise& promise) {
    JS_FreeValueRT(runtime, std::exchange(promise.promise, JS_UNDEFINED));
    JS_FreeValueRT(runtime, std::exchange(promise.resolve, JS_UNDEFINED));
    JS_FreeValueRT(runtime, std::exchange(promise.reject, JS_UNDEFINED));
}

/// From a finalizer: settled on the event loop, or only released while the engine closes.
void pend(JsRunnerApp* app, Pended* pended) {
    if (app->is_closing) {
        for (JsPromise& read : pended->reads) release_promise(app->runtime, read);
        if (pended->has_closed) release_promise(app->runtime, pended->closed);
        delete pended;
        return;
    }
    pended->context = app->context;
    daxo_event_loop_pend_callback(app->event_loop->get(), settle_pended, pended);
}

void release_closed(void* context) {
    auto* stream = static_cast<JsReadableStream*>(context);
    // Marked first: what the release frees may end the stream, which then has nothing to cancel.
    stream->has_closed_promise = false;
    JsPromise closed = std::exchange(stream->closed_promise, {});
    js_promise_release(js_runner_current_app()->context, &closed);
}

void settle_closed(JSContext* context, JsReadableStream* stream, bool fulfil, JSValue value) {
    if (!stream->has_closed_promise) return JS_FreeValue(context, value);
    stream->has_closed_promise = false;
    js_runner_cancel_defer(js_runner_current_app(), release_closed, stream);
    js_promise_settle(context, &stream->closed_promise, fulfil, value);
}

JsPromise take_read(JsReadableStream* stream) {
    JsPromise read = stream->promise_queue.front();
    stream->promise_queue.pop_front();
    js_runner_current_app()->budget.refund(kReadCharge);
    return read;
}

void resolve_reads(JSContext* context, JsReadableStream* stream) {
    while (!stream->promise_queue.empty()) {
        JsPromise read = take_read(stream);
        js_promise_settle(context, &read, true, done_result(context));
    }
}

void detach(JsReadableStream* stream) {
    stream->data_expected = false;
    if (JsFetch* parent = std::exchange(stream->parent, nullptr)) {
        js_fetch_set_data_sink(parent, nullptr, nullptr);
    }
}

void free_record(JsRunnerApp* app, JsReadableStream* stream) {
    daxo_check(stream->promise_queue.empty());
    if (stream->has_closed_promise) {
        stream->has_closed_promise = false;
        js_runner_cancel_defer(app, release_closed, stream);
        pend(app, new Pended{.closed = stream->closed_promise, .has_closed = true});
    }
    JsFetch* fetch = stream->held;
    delete stream;
    js_fetch_drop(fetch);
}

bool on_stream_event(JsFetch*, JsFetchDataEvent* event, void* context) {
    auto* stream = static_cast<JsReadableStream*>(context);
    // The end, too, waits for a read to take it.
    if (stream->promise_queue.empty()) return false;
    JSContext* js = js_runner_current_app()->context;
    switch (event->type) {
    case JsFetchDataEventTypeData: {
        JsPromise read = take_read(stream);
        const JSValue chunk = js_fetch_chunk_array(js, event->buffer, event->size);
        if (JS_IsException(chunk)) {
            js_promise_settle(js, &read, false, JS_GetException(js));
        } else {
            js_promise_settle(js, &read, true, js_iterator_result(js, false, chunk));
        }
        return true;
    }
    case JsFetchDataEventTypeDone:
        detach(stream);
        settle_closed(js, stream, true, JS_UNDEFINED);
        resolve_reads(js, stream);
        return true;
    case JsFetchDataEventTypeError: {
        stream->is_error = true;
        detach(stream);
        js_throw_type_error(js, "Stream error");
        settle_closed(js, stream, false, JS_GetException(js));
        const char* message = daxo_string_get_cstr(event->message);
        while (!stream->promise_queue.empty()) {
            JsPromise read = take_read(stream);
            // A loop must not take a broken body for a whole one; a reader gets the message.
            if (stream->is_iterator) {
                js_throw_type_error(js, message);
                js_promise_settle(js, &read, false, JS_GetException(js));
            } else {
                js_promise_settle(js, &read, true, done_result(js, JS_NewString(js, message)));
            }
        }
        daxo_string_free(event->message);
        return true;
    }
    default: daxo_crash("Invalid body event");
    }
}

JSValue resolved_promise(JSContext* context, JSValue value) {
    JsPromise promise;
    const JSValue result = js_promise_new(context, &promise);
    if (JS_IsException(result)) {
        JS_FreeValue(context, value);
        return result;
    }
    js_promise_settle(context, &promise, true, value);
    return result;
}

/// The stream of an iterator or a reader, or null with "Invalid \"this\" value" thrown.
JsReadableStream* consumer_of(JSContext* context, JSValueConst this_value) {
    if (auto* stream = static_cast<JsReadableStream*>(JS_GetOpaque(this_value, iterator_class))) {
        return stream;
    }
    return static_cast<JsReadableStream*>(js_this_data(context, this_value, reader_class));
}

JSValue attach(JSContext* context, JSValueConst this_value, JSClassID consumer_class) {
    auto* stream = static_cast<JsReadableStream*>(js_this_data(context, this_value, stream_class));
    if (!stream) return JS_EXCEPTION;
    if (stream->async_iterator_status != ChildStatusNotYet || !stream->parent) {
        return js_throw_type_error(context, "Data is already in use");
    }
    const JsValue prototype{context, JS_GetClassProto(context, consumer_class)};
    const JSValue consumer = JS_NewObjectProtoClass(context, prototype, consumer_class);
    if (JS_IsException(consumer)) return consumer;
    if (!js_fetch_set_data_sink(stream->parent, on_stream_event, stream)) {
        JS_FreeValue(context, consumer);
        return js_throw_type_error(context, "Data is already in use");
    }
    JS_SetOpaque(consumer, stream);
    stream->is_iterator = consumer_class == iterator_class;
    stream->async_iterator_status = ChildStatusRunning;
    return consumer;
}

JSValue async_iterator(JSContext* context, JSValueConst this_value, int, JSValueConst*) {
    return attach(context, this_value, iterator_class);
}

JSValue get_reader(JSContext* context, JSValueConst this_value, int, JSValueConst*) {
    return attach(context, this_value, reader_class);
}

JSValue cancel_stream(JSContext* context, JSValueConst this_value, int, JSValueConst*) {
    auto* stream = static_cast<JsReadableStream*>(js_this_data(context, this_value, stream_class));
    if (!stream) return JS_EXCEPTION;
    if (stream->parent) {
        if (!js_fetch_cancel(stream->parent)) {
            return js_throw_type_error(context, "Invalid state: body is locked");
        }
        stream->parent = nullptr;
        stream->data_expected = false;
    }
    return resolved_promise(context, JS_UNDEFINED);
}

JSValue next(JSContext* context, JSValueConst this_value, int, JSValueConst*) {
    JsReadableStream* stream = consumer_of(context, this_value);
    if (!stream) return JS_EXCEPTION;
    if (!stream->data_expected) return resolved_promise(context, done_result(context));
    if (!js_runner_current_app()->budget.charge(kReadCharge)) {
        return js_throw_budget_exceeded(context);
    }
    JsPromise read;
    const JSValue result = js_promise_new(context, &read);
    if (JS_IsException(result)) {
        js_runner_current_app()->budget.refund(kReadCharge);
        return result;
    }
    stream->promise_queue.push_back(read);
    js_fetch_data_sink_ready(stream->parent);
    return result;
}

/// `return`, `throw` and the reader's `cancel`: the end of reading, and of the transfer.
JSValue finish(JSContext* context, JSValueConst this_value, int argc, JSValueConst* argv) {
    JsReadableStream* stream = consumer_of(context, this_value);
    if (!stream) return JS_EXCEPTION;
    if (JsFetch* parent = stream->parent) {
        detach(stream);
        js_fetch_abort(parent);
    }
    stream->data_expected = false;
    settle_closed(context, stream, true, JS_UNDEFINED);
    resolve_reads(context, stream);
    const JSValue value = argc > 0 ? JS_DupValue(context, argv[0]) : JS_UNDEFINED;
    return resolved_promise(context, done_result(context, value));
}

JSValue get_closed(JSContext* context, JSValueConst this_value, int, JSValueConst*) {
    auto* stream = static_cast<JsReadableStream*>(js_this_data(context, this_value, reader_class));
    if (!stream) return JS_EXCEPTION;
    if (stream->data_expected) {
        if (!stream->has_closed_promise) {
            const JSValue promise = js_promise_new(context, &stream->closed_promise);
            if (JS_IsException(promise)) return promise;
            JS_FreeValue(context, promise);
            stream->has_closed_promise = true;
            js_runner_defer(js_runner_current_app(), release_closed, stream);
        }
        return JS_DupValue(context, stream->closed_promise.promise);
    }
    if (!stream->is_error) return resolved_promise(context, JS_UNDEFINED);
    js_throw_type_error(context, "Stream error");
    return js_rejected_promise_from_exception(context, JS_GetException(context));
}

void finalize_stream(JSRuntime*, JSValue object) {
    auto* stream = static_cast<JsReadableStream*>(JS_GetOpaque(object, stream_class));
    if (!stream) return;
    stream->readable_stream_status = ChildStatusDone;
    if (stream->async_iterator_status != ChildStatusRunning) {
        free_record(js_runner_current_app(), stream);
    }
}

void finalize_consumer(JSRuntime*, JSValue object) {
    JSClassID class_id;
    auto* stream = static_cast<JsReadableStream*>(JS_GetAnyOpaque(object, &class_id));
    if (!stream) return;
    JsRunnerApp* app = js_runner_current_app();
    detach(stream);
    if (!stream->promise_queue.empty()) {
        auto* pended = new Pended{};
        while (!stream->promise_queue.empty()) pended->reads.push_back(take_read(stream));
        pend(app, pended);
    }
    stream->async_iterator_status = ChildStatusDone;
    if (stream->readable_stream_status == ChildStatusDone) free_record(app, stream);
}

/// Class ids count for the whole program, and each runtime's class table grows to the highest: an
/// id is taken on the first app thread and kept by every later one.
void new_class(JSRuntime* runtime, JSClassID& id, const char* name, JSClassFinalizer* finalizer) {
    JS_NewClassID(&id);
    const JSClassDef definition{.class_name = name, .finalizer = finalizer};
    JS_NewClass(runtime, id, &definition);
}

}  // namespace

void js_setup_readable_stream(JsRunnerApp* app) {
    JSContext* context = app->context;
    new_class(app->runtime, stream_class, "ReadableStream", finalize_stream);
    new_class(app->runtime, iterator_class, "ReadableStreamAsyncIterator", finalize_consumer);
    new_class(app->runtime, reader_class, "ReadableStreamDefaultReader", finalize_consumer);

    const JSValue stream = JS_NewObject(context);
    {
        const JsValue global{context, JS_GetGlobalObject(context)};
        const JsValue symbol{context, JS_GetPropertyStr(context, global, "Symbol")};
        const JsValue well_known{context, JS_GetPropertyStr(context, symbol, "asyncIterator")};
        const JSAtom atom = JS_ValueToAtom(context, well_known);
        js_set_method_sym(context, stream, atom, async_iterator);
        JS_FreeAtom(context, atom);
    }
    js_set_method(context, stream, "getReader", get_reader);
    js_set_method(context, stream, "cancel", cancel_stream);
    JS_SetClassProto(context, stream_class, stream);

    const JSValue iterator = JS_NewObject(context);
    js_set_method(context, iterator, "next", next);
    js_set_method(context, iterator, "return", finish, 1);
    js_set_method(context, iterator, "throw", finish, 1);
    JS_SetClassProto(context, iterator_class, iterator);

    const JSValue reader = JS_NewObject(context);
    js_set_method(context, reader, "read", next);
    js_set_method(context, reader, "cancel", finish, 1);
    js_set_property_getset(context, reader, "closed", get_closed, nullptr);
    JS_SetClassProto(context, reader_class, reader);
}

JSValue js_readable_stream_alloc(JSContext* context, JsFetch* fetch) {
    const JsValue prototype{context, JS_GetClassProto(context, stream_class)};
    const JSValue object = JS_NewObjectProtoClass(context, prototype, stream_class);
    if (JS_IsException(object)) return object;
    js_fetch_hold(fetch);
    JS_SetOpaque(object, new JsReadableStream{.held = fetch, .parent = fetch});
    return object;
}
