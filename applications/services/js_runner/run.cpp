#include "applications/services/js_runner/run.h"

#include <algorithm>
#include <cstring>

#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/engine.h"
#include "applications/services/js_runner/js_util.h"
#include "applications/services/storage/storage.h"
#include "lib/toolbox/path.h"

namespace {

constexpr char kTag[] = "JsRunner";
constexpr uint32_t kIdle = 1;
constexpr size_t kMaxScriptSize = 256000;

bool has_background_tasks(const JsRunnerApp* app) {
    return !app->script_evaluation_done || !app->interval.intervals.empty() ||
           std::ranges::any_of(app->fetches, [](void* fetch) { return fetch != nullptr; }) ||
           app->input.subscribed;
}

void finish(JsRunnerApp* app, JsRunnerError error) {
    app->finished_notified = true;
    JS_FreeValue(app->context, std::exchange(app->evaluation, JS_UNDEFINED));
    // What an ended run had queued must not go on in the next one.
    if (app->should_terminate) JS_DropPendingJobs(app->runtime);
    js_runner_app_forget_unhandled(app);
    // The realm stays for the next run, the modules of this one go: else every run on one app
    // thread would leave its byte code in the engine's heap.
    JS_FreeUnusedModules(app->context);
    js_runner_notify(app, JsRunnerEventTypeScriptFinished, error);
    daxo_event_flag_set(app->is_idle, kIdle);
}

/// Accepts the run: the caller stops waiting, and the next ScriptFinished is this run's.
void accept(JsRunnerApp* app, const JsRunnerAppCommand& command) {
    app->finished_notified = false;
    app->crashed = false;
    daxo_event_flag_clear(app->is_idle, kIdle);
    command.reply->send(JsRunnerErrorNone);
}

/// An error that no script code caught ends the app, which then reports it: in the log, on the
/// console as the prompt shows it, and in ScriptFinished. The end of an aborted run is no crash.
/// A record of an unhandled rejection, on the system heap.
constexpr size_t kUnhandledCharge = 32;

/// Out of memory is reported as such, with the run's end.
void crash(JsRunnerApp* app, JSValueConst error) {
    if (!app->out_of_memory) {
        const daxo::String text = js_get_exception_string(app->context, error);
        console_print(app, JsRunnerConsoleSeverityError, text.c_str(),
                      JsRunnerConsoleSeparatorNewline);
    }
    if (!app->should_terminate) app->crashed = true;
    js_runner_app_terminate(app);
}

/// A module whose top-level awaits are still pending ends the app when it rejects.
void check_evaluation(JsRunnerApp* app) {
    if (JS_IsUndefined(app->evaluation)) return;
    switch (JS_PromiseState(app->context, app->evaluation)) {
    case JS_PROMISE_PENDING: return;
    case JS_PROMISE_REJECTED: {
        const JsValue reason{app->context, JS_PromiseResult(app->context, app->evaluation)};
        JS_FreeValue(app->context, std::exchange(app->evaluation, JS_UNDEFINED));
        if (app->should_terminate) return;
        js_log_exception(app->context, kTag, "Error running script", reason);
        crash(app, reason);
        return;
    }
    default: JS_FreeValue(app->context, std::exchange(app->evaluation, JS_UNDEFINED));
    }
}

/// A rejection that no handler took once the jobs are done is an uncaught error, as a throw is. The
/// module's own promise is the evaluation's, which reports itself.
void check_unhandled(JsRunnerApp* app) {
    if (app->unhandled.empty() || JS_IsJobPending(app->runtime)) return;
    if (!app->should_terminate) {
        const auto& [promise, reason] = app->unhandled.front();
        js_log_exception(app->context, kTag, "Unhandled rejection", reason);
        crash(app, reason);
    }
    js_runner_app_forget_unhandled(app);
}

/// The end of a piece of script: what the arena refused ends the app, then it may be done.
void settle(JsRunnerApp* app) {
    if (app->out_of_memory && !app->should_terminate) js_runner_app_terminate(app);
    js_runner_app_stop_if_done(app);
}

/// Reports a parse or link failure and leaves the app ready for another run.
void fail_before_start(JsRunnerApp* app, const char* what, JSValueConst exception) {
    JsRunnerError error = JsRunnerErrorParseException;
    if (app->should_terminate && !app->out_of_memory) {
        // Aborted as it was taken up: the engine stops at its first step, and the run ends as any
        // aborted run does, without an error.
        error = JsRunnerErrorNone;
    } else if (app->out_of_memory) {
        DAXO_LOG_E(kTag, "%s: possibly out of memory", what);
        error = JsRunnerErrorOutOfMemory;
    } else {
        js_log_exception(app->context, kTag, what, exception);
    }
    app->out_of_memory = false;
    finish(app, error);
}

struct Source {
    JsRunnerError error;
    char* text;  ///< With a terminator, on the system heap.
    size_t size;
};

Source read_script(const char* path) {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile file{storage};
    if (!storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        return {JsRunnerErrorFilesystem};
    }
    const uint64_t size = storage_file_size(file);
    if (size == 0 || size > kMaxScriptSize) return {JsRunnerErrorFilesystem};
    if (!memmgr_can_allocate(size + 1)) return {JsRunnerErrorOutOfMemory};
    auto* text = static_cast<char*>(malloc(size + 1));
    if (storage_file_read(file, text, size) != size) {
        free(text);
        return {JsRunnerErrorFilesystem};
    }
    text[size] = '\0';
    return {JsRunnerErrorNone, text, static_cast<size_t>(size)};
}

JSValue parse_module(JsRunnerApp* app, const Source& source, const char* name) {
    JSContext* context = app->context;
    JSValue module = JS_Eval(context, source.text, source.size, name,
                             JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
    if (JS_IsException(module)) return module;
    // Loads the imports, each compiled in its turn.
    if (JS_ResolveModule(context, module) < 0) {
        JS_FreeValue(context, module);
        return JS_EXCEPTION;
    }
    return module;
}

}  // namespace

void js_runner_handle_run_file(JsRunnerApp* app, const JsRunnerAppCommand& command) {
    if (!(daxo_event_flag_get(app->is_idle) & kIdle)) {
        return command.reply->send(JsRunnerErrorResource);
    }
    app->script_evaluation_done = false;
    app->root_path = daxo::String{};
    path_extract_dirname(command.text, app->root_path);

    const Source source = read_script(command.text);
    if (source.error != JsRunnerErrorNone) {
        app->root_path.reset();
        return command.reply->send(source.error);
    }
    daxo::String name{command.text};
    path_extract_filename(name, name, false);
    accept(app, command);

    JSContext* context = app->context;
    JSValue module = parse_module(app, source, name.c_str());
    free(source.text);
    if (JS_IsException(module)) {
        const JsValue exception{context, JS_GetException(context)};
        fail_before_start(app, "Error parsing script", exception);
        app->root_path.reset();
        return;
    }

    js_runner_notify(app, JsRunnerEventTypeScriptStarted, JsRunnerErrorNone);
    ++app->callbacks_running;
    JSValue evaluation = JS_EvalFunction(context, module);
    if (JS_IsException(evaluation)) {
        --app->callbacks_running;
        const JsValue exception{context, JS_GetException(context)};
        fail_before_start(app, "Error linking modules", exception);
        app->root_path.reset();
        return;
    }
    app->evaluation = evaluation;
    js_run_jobs();
    --app->callbacks_running;
    app->script_evaluation_done = true;
    settle(app);
    app->root_path.reset();
}

void js_runner_handle_run_snippet(JsRunnerApp* app, const JsRunnerAppCommand& command) {
    if (!(daxo_event_flag_get(app->is_idle) & kIdle)) {
        return command.reply->send(JsRunnerErrorResource);
    }
    app->script_evaluation_done = false;
    JSContext* context = app->context;
    const JSValue compiled = JS_Eval(context, command.text, strlen(command.text), "<input>",
                                     JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_COMPILE_ONLY);
    if (JS_IsException(compiled)) {
        const JsValue exception{context, JS_GetException(context)};
        const daxo::String text = js_get_exception_string(context, exception);
        console_print(app, JsRunnerConsoleSeverityError, text.c_str(),
                      JsRunnerConsoleSeparatorNewline);
        app->out_of_memory = false;
        return command.reply->send(JsRunnerErrorParseException);
    }
    const bool print_result = command.print_result;
    accept(app, command);
    js_runner_notify(app, JsRunnerEventTypeScriptStarted, JsRunnerErrorNone);

    js_runner_app_callback(app, [&] {
        const JsValue result{context, JS_EvalFunction(context, compiled)};
        if (result.is_exception()) {
            const JsValue exception{context, JS_GetException(context)};
            crash(app, exception);
        } else if (print_result) {
            const daxo::String text = js_get_exception_string(context, result);
            console_print(app, JsRunnerConsoleSeverityLog, text.c_str(),
                          JsRunnerConsoleSeparatorNewline);
        }
        app->script_evaluation_done = true;
    });
}

void js_runner_handle_abort(JsRunnerApp* app) {
    js_runner_app_terminate(app);
    js_runner_app_stop_if_done(app);
}

void js_runner_app_terminate(JsRunnerApp* app) {
    app->should_terminate = true;
    js_runner_app_input_abort(app);
    // Transfers end when their threads do, which the app then waits for.
    js_fetch_abort_all(app);
    js_interval_abort_all(app);
}

void js_runner_app_stop_if_done(JsRunnerApp* app) {
    if (app->callbacks_running > 0 || app->finished_notified || has_background_tasks(app)) return;
    finish(app, app->out_of_memory ? JsRunnerErrorOutOfMemory
                : app->crashed     ? JsRunnerErrorUnknown
                                   : JsRunnerErrorNone);
}

void js_runner_detail::callback_done(JsRunnerApp* app) {
    if (app->callbacks_running == 0) settle(app);
}

void js_run_jobs() {
    JsRunnerApp* app = js_runner_current_app();
    JSContext* context = nullptr;
    // Each job is checked like a step of a loop: a chain of awaits ends as soon as a plain loop.
    while (!js_engine_halt_requested(app)) {
        const int result = JS_ExecutePendingJob(app->runtime, &context);
        if (result == 0) break;
        if (result < 0) {
            const JsValue exception{context, JS_GetException(context)};
            DAXO_LOG_E(kTag, "Exception when running jobs");
            if (app->should_terminate || app->out_of_memory) {
                DAXO_LOG_E(kTag, "Must terminate");
                break;
            }
        }
    }
    check_evaluation(app);
    check_unhandled(app);
}

void js_runner_app_forget_unhandled(JsRunnerApp* app) {
    for (auto& [promise, reason] : app->unhandled) {
        JS_FreeValue(app->context, promise);
        JS_FreeValue(app->context, reason);
        app->budget.refund(kUnhandledCharge);
    }
    app->unhandled.clear();
}

void js_runner_track_rejection(JSContext* context, JSValueConst promise, JSValueConst reason,
                               bool is_handled, void* opaque) {
    auto* app = static_cast<JsRunnerApp*>(opaque);
    if (is_handled) {
        std::erase_if(app->unhandled, [&](std::pair<JSValue, JSValue>& entry) {
            if (JS_VALUE_GET_PTR(entry.first) != JS_VALUE_GET_PTR(promise)) return false;
            JS_FreeValue(context, entry.first);
            JS_FreeValue(context, entry.second);
            app->budget.refund(kUnhandledCharge);
            return true;
        });
        return;
    }
    // A refused charge marks the app, which then ends as out of memory.
    if (!app->budget.charge(kUnhandledCharge)) return;
    app->unhandled.emplace_back(JS_DupValue(context, promise), JS_DupValue(context, reason));
}

const char* js_runner_app_get_id(JsRunnerApp* app) {
    return app->app_id.c_str();
}

bool js_runner_get_root_path(DaxoString* out) {
    JsRunnerApp* app = js_runner_current_app();
    if (!app->root_path.get()) return false;
    daxo_string_set(out, app->root_path);
    return true;
}

void js_runner_add_fetch_thread(JsRunnerApp* app, void* fetch) {
    for (void*& slot : app->fetches) {
        if (!slot) {
            slot = fetch;
            return;
        }
    }
    app->fetches.push_back(fetch);
}

void js_runner_del_fetch_thread(JsRunnerApp* app, void* fetch) {
    const auto slot = std::ranges::find(app->fetches, fetch);
    daxo_check(slot != app->fetches.end());
    *slot = nullptr;
    js_runner_app_stop_if_done(app);
}

void js_runner_defer(JsRunnerApp* app, void (*callback)(void*), void* context) {
    app->deferred.push_back({callback, context});
}

void js_runner_cancel_defer(JsRunnerApp* app, void (*callback)(void*), void* context) {
    const auto entry = std::ranges::find_if(app->deferred, [&](const JsRunnerDeferred& deferred) {
        return deferred.callback == callback && deferred.context == context;
    });
    daxo_check(entry != app->deferred.end());
    app->deferred.erase(entry);
}

void console_print(JsRunnerApp* app, JsRunnerConsoleSeverity severity, const char* message,
                   JsRunnerConsoleSeparator separator) {
    if (app->console.callback) {
        app->console.callback(severity, message, strlen(message), separator,
                              app->console.callback_context);
    }
}

void js_runner_notify(JsRunnerApp* app, JsRunnerEventType type, JsRunnerError error) {
    const JsRunnerExecutionHandle* handle = app->execution_handle;
    if (!handle || !handle->event_callback) return;
    const JsRunnerEvent event{type, error};
    handle->event_callback(&event, handle->event_callback_context);
}
