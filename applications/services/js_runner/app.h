/// The app thread's state, shared by the runner and the script API. Everything here is touched on
/// the app thread only, unless a member says otherwise.
#pragma once

#include <quickjs.h>

#include <atomic>
#include <list>
#include <map>
#include <utility>
#include <vector>

#include "applications/services/gui/gui.h"
#include "applications/services/input/input.h"
#include "applications/services/js_runner/arena.h"
#include "applications/services/js_runner/js_runner.h"
#include "lib/daxo/daxo.h"

enum JsRunnerAppCommandType : uint8_t {
    JsRunnerAppCommandTypeInvalid,
    JsRunnerAppCommandTypeAbort,
    JsRunnerAppCommandTypeRunFile,
    JsRunnerAppCommandTypeQuit,
    JsRunnerAppCommandTypeRunSnippet,
};

struct JsRunnerAppCommand {
    JsRunnerAppCommandType type;
    daxo::Reply<JsRunnerError>* reply;  ///< Null for Abort and Quit.
    const char* text;                   ///< The path, or the code. The poster keeps it alive.
    bool print_result;
    uint32_t run;  ///< For Abort: the run it was asked of.
};

struct JsFetchEvent;

struct JsRunnerDeferred {
    void (*callback)(void* context);
    void* context;
};

struct IntervalContext {
    bool once;
    daxo::LoopTimer* timer;
    JSValue callback;
};

struct JsRunnerAppInterval {
    std::map<uint32_t, IntervalContext> intervals;
    uint32_t last_id = 0;
};

struct JsRunnerAppInput {
    Gui* gui = nullptr;
    bool subscribed = false;
    JSValue listen_handler = JS_UNDEFINED;
    daxo::Queue<InputEvent>* input_queue = nullptr;
};

struct JsRunnerAppConsole {
    JsRunnerConsoleOutCallback callback;
    void* callback_context;
};

struct JsRunnerApp {
    JsRunner* instance;
    daxo::String app_id;
    DaxoThread* thread;
    size_t heap_size;
    daxo::EventLoop* event_loop;
    daxo::Queue<JsRunnerAppCommand>* command_queue;

    std::atomic<bool> should_terminate{false};  ///< Any thread.
    std::atomic<uint32_t> run{0};  ///< Counts the runs; changed under the runner's app lock.
    /// From the ask for a run until the app thread has accepted or refused it, under the runner's
    /// app lock: the app is still idle then, but an abort is meant for that run.
    bool run_asked = false;
    std::atomic<bool> out_of_memory{false};  ///< Set by a refusal of the arena or the budget.
    JsArena arena;                           ///< The engine's one block of memory.
    JsBudget budget{&out_of_memory};
    JSRuntime* runtime = nullptr;
    JSContext* context = nullptr;
    bool is_closing = false;  ///< The engine is being taken down: finalizers settle nothing.

    daxo::String root_path{static_cast<DaxoString*>(nullptr)};  ///< Null unless a file runs.
    DaxoEventFlag* is_idle = nullptr;  ///< Bit 0: idle. Any thread waits for it.
    bool script_evaluation_done = false;
    bool finished_notified = true;  ///< ScriptFinished went out for the current run.
    bool crashed = false;       ///< An error that the script did not catch ended the current run.
    int callbacks_running = 0;  ///< Script callbacks on the stack: the end is decided after.
    JSValue evaluation = JS_UNDEFINED;  ///< A module's promise while top-level awaits are pending.
    /// Rejected promises that no handler has taken yet, with their reasons: once the jobs are
    /// done, one left ends the app as an uncaught error.
    std::vector<std::pair<JSValue, JSValue>> unhandled;

    std::atomic_flag is_execution_handle_taken = ATOMIC_FLAG_INIT;  ///< Owner's thread.
    JsRunnerExecutionHandle* execution_handle = nullptr;

    JsRunnerAppConsole console;
    JsRunnerAppInterval interval;
    std::list<void*> fetches;  ///< Transfers whose threads have not ended; empty slots are null.
    daxo::Queue<JsFetchEvent>* fetch_events = nullptr;  ///< From the transfers' threads.
    JsRunnerAppInput input;
    std::list<JsRunnerDeferred> deferred;
    /// The constructors as the engine made them, whatever a script does to the globals.
    std::map<std::string_view, JSValue> originals;
};

struct JsRunnerExecutionHandle {
    JsRunnerContextHandle* context_handle;
    JsRunnerApp* app;
    JsRunnerEventCallback event_callback;
    void* event_callback_context;
};

/// The app whose thread is the calling one; stops the system on any other thread.
JsRunnerApp* js_runner_current_app();

const char* js_runner_app_get_id(JsRunnerApp* app);

/// Copies the folder of the running script file; false when no file runs. App thread only.
bool js_runner_get_root_path(DaxoString* out);

void js_runner_add_fetch_thread(JsRunnerApp* app, void* fetch);
void js_runner_del_fetch_thread(JsRunnerApp* app, void* fetch);

/// Calls run when the app thread ends, in the order added, unless cancelled first.
void js_runner_defer(JsRunnerApp* app, void (*callback)(void*), void* context);
void js_runner_cancel_defer(JsRunnerApp* app, void (*callback)(void*), void* context);

/// Reports the run finished once nothing of it is left. Inside a script callback the decision waits
/// until the callback and its jobs are over.
void js_runner_app_stop_if_done(JsRunnerApp* app);

/// Runs a script callback: the decision whether the run is over, and an end the arena forced, wait
/// for it and its jobs.
template <typename Body>
void js_runner_app_callback(JsRunnerApp* app, Body&& body);

/// Runs the pending promise jobs, unless the app is being ended.
void js_run_jobs();

/// The engine's report of a rejection without a handler, and of a handler that came later.
void js_runner_track_rejection(JSContext* context, JSValueConst promise, JSValueConst reason,
                               bool is_handled, void* opaque);
/// Lets go of the rejections noted so far.
void js_runner_app_forget_unhandled(JsRunnerApp* app);

/// Ends the running code, its timers, listener and fetches, from the app thread.
void js_runner_app_terminate(JsRunnerApp* app);

void console_print(JsRunnerApp* app, JsRunnerConsoleSeverity severity, const char* message,
                   JsRunnerConsoleSeparator separator);

void js_runner_notify(JsRunnerApp* app, JsRunnerEventType type, JsRunnerError error);

namespace js_runner_detail {
void callback_done(JsRunnerApp* app);
}

template <typename Body>
void js_runner_app_callback(JsRunnerApp* app, Body&& body) {
    ++app->callbacks_running;
    body();
    js_run_jobs();
    --app->callbacks_running;
    js_runner_detail::callback_done(app);
}
