#include "applications/services/js_runner/js_runner.h"

#include <algorithm>
#include <array>

#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/engine.h"
#include "applications/services/js_runner/fetch.h"
#include "applications/services/js_runner/js_util.h"
#include "applications/services/js_runner/run.h"
#include "lib/js_app/app_id.h"

struct JsRunner {
    daxo::EventLoop loop;
    daxo::Channel<JsRunnerFatal> fatal;
    daxo::Mutex app_lock;  ///< Over `app` of the static context, for other threads.
};

struct JsRunnerContextHandle {
    JsRunner* instance;
    JsRunnerApp* app;
    DaxoThread* thread;
    daxo::Queue<JsRunnerAppCommand>* command_queue;
};

namespace {

constexpr char kTag[] = "JsRunner";

/// The engine compiles and runs recursively in C.
constexpr uint32_t kAppThreadStack = 32768;
constexpr uint32_t kCommandQueueSize = 4;
constexpr uint32_t kIdle = 1;

/// What must stay free of the system heap besides the arena, for the budget and everybody else.
constexpr size_t kHeapReserve = 256 * 1024;

constexpr std::array<const char*, JsRunnerErrorMax> kErrorMessages{
    "OK",
    "Unknown error",
    "Failed to read script file",
    "Out of memory",
    "Parse exception",
    "Invalid App ID",
    "Out of resources",
    "Timeout",
};

/// One script app in the whole system.
struct JsRunnerStaticContext {
    std::atomic_flag is_running = ATOMIC_FLAG_INIT;
    JsRunnerApp* app = nullptr;
};

constinit JsRunnerStaticContext static_context;

struct ThreadParams {
    JsRunner* instance;
    const char* app_id;
    size_t heap_size;
    JsRunnerConsoleOutCallback console_callback;
    void* console_context;
    daxo::Queue<JsRunnerAppCommand>* command_queue;
    daxo::Reply<JsRunnerContextHandle*> ready;
};

void on_command(DaxoEventLoopObject*, void* context) {
    auto* app = static_cast<JsRunnerApp*>(context);
    const auto command = app->command_queue->take(0ms);
    daxo_check(command);
    switch (command->type) {
    case JsRunnerAppCommandTypeAbort:
        // Asked of a run that has ended since, or that was refused: the next one is not the script
        // that was meant.
        if (command->run != app->run || (daxo_event_flag_get(app->is_idle) & kIdle)) return;
        return js_runner_handle_abort(app);
    case JsRunnerAppCommandTypeRunFile: return js_runner_handle_run_file(app, *command);
    case JsRunnerAppCommandTypeQuit:
        daxo_check(daxo_event_flag_get(app->is_idle) & kIdle);
        return app->event_loop->stop();
    case JsRunnerAppCommandTypeRunSnippet: return js_runner_handle_run_snippet(app, *command);
    default: daxo_crash("Unknown script command");
    }
}

void publish_app(JsRunner* instance, JsRunnerApp* app) {
    const daxo::Lock lock{instance->app_lock};
    static_context.app = app;
}

bool build_engine(JsRunnerApp* app) {
    app->arena.init(js_engine_arena_size(app->heap_size), &app->out_of_memory);
    if (!js_engine_create(app)) return false;
    js_setup_console(app);
    js_setup_input_methods(app);
    js_setup_interval_methods(app);
    js_setup_url(app);
    js_setup_headers(app);
    js_setup_request(app);
    js_setup_response(app);
    js_setup_fetch(app);
    js_setup_local_storage(app);
    js_setup_stubs(app);
    // Making the API is no script's doing: a refusal here means the arena is too small.
    return !app->out_of_memory.exchange(false);
}

void release_engine(JsRunnerApp* app) {
    app->is_closing = true;
    for (const JsRunnerDeferred& deferred : app->deferred) deferred.callback(deferred.context);
    app->deferred.clear();
    js_runner_app_input_abort(app);
    js_interval_abort_all(app);
    if (app->context) js_engine_destroy(app);
    js_fetch_release(app);
    app->arena.reset();
}

int32_t app_thread_callback(void* context) {
    auto* params = static_cast<ThreadParams*>(context);
    auto* handle = new JsRunnerContextHandle{params->instance, nullptr, daxo_thread_get_current(),
                                             params->command_queue};
    daxo::EventLoop loop;
    auto* app = new JsRunnerApp{
        .instance = params->instance,
        .app_id = daxo::String{params->app_id},
        .thread = daxo_thread_get_current(),
        .heap_size = params->heap_size,
        .event_loop = &loop,
        .command_queue = params->command_queue,
    };
    handle->app = app;
    app->is_idle = daxo_event_flag_alloc();
    daxo_event_flag_set(app->is_idle, kIdle);
    app->console = {params->console_callback, params->console_context};
    js_runner_app_input_init(app);
    daxo_event_loop_subscribe_message_queue(loop.get(), app->command_queue->get(),
                                            DaxoEventLoopEventIn, on_command, app);
    publish_app(params->instance, app);

    const bool built = build_engine(app);
    if (!built) {
        DAXO_LOG_E(kTag, "The engine does not fit its arena");
        delete std::exchange(handle, nullptr);
    }
    params->ready.send(handle);
    if (built) loop.run();

    release_engine(app);
    // Whatever the script held went with the engine: timers, pairs, transfers and their chunks.
    daxo_check(app->budget.used() == 0);
    // An abort from another thread reads the app and its idle flag under the lock: they go only
    // once it can no longer find them.
    publish_app(app->instance, nullptr);
    daxo_event_loop_unsubscribe(loop.get(), app->command_queue->get());
    js_runner_app_input_deinit(app);
    daxo_event_flag_free(app->is_idle);
    daxo_check(app->deferred.empty());
    daxo_check(std::ranges::all_of(app->fetches, [](void* fetch) { return fetch == nullptr; }));
    delete app;
    static_context.is_running.clear();
    return 0;
}

JsRunnerRunResult start_run(JsRunnerContextHandle* handle, JsRunnerAppCommand command,
                            JsRunnerEventCallback callback, void* context) {
    daxo_check(handle);
    JsRunnerApp* app = handle->app;
    if (app->is_execution_handle_taken.test_and_set()) return {JsRunnerErrorResource, nullptr};
    auto* execution = new JsRunnerExecutionHandle{handle, app, callback, context};
    app->execution_handle = execution;
    {
        // An abort meant for the run before, decided under the lock, must not reach this one.
        const daxo::Lock lock{handle->instance->app_lock};
        app->should_terminate = false;
        app->run_asked = true;
        ++app->run;
    }
    app->out_of_memory = false;

    daxo::Reply<JsRunnerError> reply;
    command.reply = &reply;
    daxo_check(handle->command_queue->put(command));
    const JsRunnerError error = reply.wait();
    {
        const daxo::Lock lock{handle->instance->app_lock};
        app->run_asked = false;
    }
    if (error == JsRunnerErrorNone) return {JsRunnerErrorNone, execution};

    app->execution_handle = nullptr;
    delete execution;
    app->is_execution_handle_taken.clear();
    return {error, nullptr};
}

/// From another thread. A run that has ended is left alone, so that it finishes once.
void terminate_from_outside(JsRunner* instance, JsRunnerApp* only) {
    const daxo::Lock lock{instance->app_lock};
    JsRunnerApp* app = static_context.app;
    if (!app || (only && app != only)) return;
    if ((daxo_event_flag_get(app->is_idle) & kIdle) && !app->run_asked) return;
    if (app->should_terminate.exchange(true)) return;
    daxo_check(app->command_queue->put({.type = JsRunnerAppCommandTypeAbort, .run = app->run}));
}

}  // namespace

JsRunnerContextInitResult js_runner_context_alloc(JsRunner* instance, const char* app_id,
                                                  size_t heap_size,
                                                  JsRunnerConsoleOutCallback console_write_cb,
                                                  void* console_write_context) {
    daxo_check(instance);
    if (!js_app_is_valid_id(app_id)) return {JsRunnerErrorInvalidAppId, nullptr};
    if (static_context.is_running.test_and_set()) return {JsRunnerErrorResource, nullptr};

    // A size from a manifest is checked before the arena's size is worked out from it.
    const bool fits = heap_size > 0 && heap_size <= memmgr_get_total_heap() &&
                      memmgr_heap_get_max_free_block() >= js_engine_arena_size(heap_size) &&
                      memmgr_get_free_heap() >= js_engine_arena_size(heap_size) + kHeapReserve;
    if (!fits) {
        static_context.is_running.clear();
        return {JsRunnerErrorOutOfMemory, nullptr};
    }

    auto* queue = new daxo::Queue<JsRunnerAppCommand>{kCommandQueueSize};
    ThreadParams params{instance, app_id, heap_size, console_write_cb, console_write_context,
                        queue};
    DaxoThread* thread =
        daxo_thread_alloc_ex(app_id, kAppThreadStack, app_thread_callback, &params);
    daxo_thread_start(thread);
    JsRunnerContextHandle* handle = params.ready.wait();
    if (!handle) {
        daxo_thread_join(thread);
        daxo_thread_free(thread);
        delete queue;
        return {JsRunnerErrorOutOfMemory, nullptr};
    }
    return {JsRunnerErrorNone, handle};
}

void js_runner_context_free(JsRunnerContextHandle* handle) {
    daxo_check(handle);
    daxo_check(!handle->app->is_execution_handle_taken.test_and_set());
    daxo_check(handle->command_queue->put({.type = JsRunnerAppCommandTypeQuit}));
    daxo_thread_join(handle->thread);
    daxo_thread_free(handle->thread);
    delete handle->command_queue;
    delete handle;
}

JsRunnerRunResult js_runner_run(JsRunnerContextHandle* handle, const char* path,
                                JsRunnerEventCallback callback, void* context) {
    DAXO_LOG_I(kTag, "Running script: %s", path);
    return start_run(handle, {.type = JsRunnerAppCommandTypeRunFile, .text = path}, callback,
                     context);
}

JsRunnerRunResult js_runner_run_snippet(JsRunnerContextHandle* handle, const char* code,
                                        bool print_result, JsRunnerEventCallback callback,
                                        void* context) {
    return start_run(
        handle,
        {.type = JsRunnerAppCommandTypeRunSnippet, .text = code, .print_result = print_result},
        callback, context);
}

JsRunnerError js_runner_join(JsRunnerExecutionHandle* handle, uint32_t timeout) {
    daxo_check(handle);
    JsRunnerApp* app = handle->app;
    const uint32_t result = daxo_event_flag_wait(app->is_idle, kIdle, DaxoFlagNoClear, timeout);
    if (result == DaxoFlagErrorTimeout) return JsRunnerErrorTimeout;
    daxo_check(!(result & DaxoFlagError) && (result & kIdle));
    app->execution_handle = nullptr;
    delete handle;
    app->is_execution_handle_taken.clear();
    return JsRunnerErrorNone;
}

void js_runner_abort(JsRunnerExecutionHandle* handle) {
    daxo_check(handle && handle->context_handle);
    terminate_from_outside(handle->context_handle->instance, handle->app);
}

void js_runner_abort_all(JsRunner* instance) {
    daxo_check(instance);
    terminate_from_outside(instance, nullptr);
}

const char* js_runner_get_error_message(JsRunnerError error) {
    return error < JsRunnerErrorMax ? kErrorMessages[error] : "Unknown";
}

DaxoPubSub* js_runner_get_fatal_pubsub(JsRunner* instance) {
    daxo_check(instance);
    return instance->fatal.handle();
}

JsRunnerApp* js_runner_current_app() {
    JsRunnerApp* app = static_context.app;
    daxo_check(app && app->thread == daxo_thread_get_current());
    return app;
}

int32_t js_runner_srv(void*) {
    DAXO_LOG_I(kTag, "Service starting...");
    auto* runner = new JsRunner;
    daxo_record_create(RECORD_JS_RUNNER, runner);
    runner->loop.run();
    return 0;
}
