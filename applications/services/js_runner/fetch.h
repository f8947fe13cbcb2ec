/// fetch's state on the app thread, shared by the body methods and the body stream. Everything here
/// runs on the app thread, unless a member says otherwise.
#pragma once

#include <quickjs.h>

#include <cstdint>
#include <deque>

#include "applications/services/js_runner/classes.h"
#include "lib/daxo/owned.h"

struct HttpResponse;
struct JsRunnerApp;
struct JsFetch;

enum ChildStatus : uint8_t {
    ChildStatusNotYet,
    ChildStatusRunning,
    ChildStatusDone,
};

enum JsFetchEventType : uint8_t {
    JsFetchEventTypeInvalid,
    JsFetchEventTypeHeaders,
    JsFetchEventTypeRxData,
    JsFetchEventTypeError,
    JsFetchEventTypeDone,
    JsFetchEventTypeThreadExit,
};

/// A message of the app's fetch event queue. The buffer (made with `operator new`) or the message
/// belongs to whoever takes the event.
struct JsFetchEvent {
    JsFetchEventType type;
    JsFetch* instance;
    uint8_t* buffer;
    size_t size;
    DaxoString* message;
};

enum JsFetchDataEventType : uint8_t {
    JsFetchDataEventTypeInvalid,
    JsFetchDataEventTypeData,
    JsFetchDataEventTypeDone,
    JsFetchDataEventTypeError,
};

/// A piece of the body for its consumer. A Data buffer is charged to the app's budget by its size
/// until it is freed (`js_fetch_free_chunk`).
struct JsFetchDataEvent {
    JsFetchDataEventType type;
    uint8_t* buffer;
    size_t size;
    DaxoString* message;
};

/// True when the consumer took the event (and with it the buffer or the message); false when it is
/// not ready, and the event goes back to the front of the queue.
using JsFetchDataSinkCallback = bool (*)(JsFetch* fetch, JsFetchDataEvent* event, void* context);

/// Makes the queue of the app's fetch events and defines `fetch`.
void js_setup_fetch(JsRunnerApp* app);
/// After the engine is gone: the queue. No fetch thread may be left.
void js_fetch_release(JsRunnerApp* app);

void js_fetch_process_event(const JsFetchEvent* event);

/// Attaches a consumer (a callback), detaches it (none), or gives up the body unread (none while
/// none is attached). False otherwise.
bool js_fetch_set_data_sink(JsFetch* fetch, JsFetchDataSinkCallback callback, void* context);
/// The consumer can take events again.
void js_fetch_data_sink_ready(JsFetch* fetch);
/// False while a consumer is attached; otherwise gives up the body and stops the transfer.
bool js_fetch_cancel(JsFetch* fetch);
/// Stops a running transfer; its thread then ends.
void js_fetch_abort(JsFetch* fetch);
/// Whether a consumer was attached or the body given up.
bool js_fetch_body_used(const JsFetch* fetch);

/// The body stream counts as a holder of the fetch while it lives, so that it can outlive the
/// Response.
void js_fetch_hold(JsFetch* fetch);
void js_fetch_drop(JsFetch* fetch);

/// The Response of a fetch whose head came, with the headers (taken, also on failure). It carries
/// the fetch from then on, and its finalizer calls `js_fetch_response_gone`.
JSValue js_fetch_response_alloc(JSContext* context, JsFetch* fetch, const HttpResponse& head,
                                JSValue headers, const char* url);
/// Defines the class of fetch's Responses, with the body methods.
void js_setup_fetch_response(JsRunnerApp* app);
/// The Response let go of the fetch: nobody can read the body through it again.
void js_fetch_response_gone(JsFetch* fetch);

/// Frees a chunk's bytes and gives their charge back.
void js_fetch_free_chunk(uint8_t* buffer, size_t size);
/// A Uint8Array over a chunk, which frees it with itself; takes the buffer, also on failure.
JSValue js_fetch_chunk_array(JSContext* context, uint8_t* buffer, size_t size);

/// The body stream of a Response, for fetch.
JSValue js_readable_stream_alloc(JSContext* context, JsFetch* fetch);
void js_setup_readable_stream(JsRunnerApp* app);
