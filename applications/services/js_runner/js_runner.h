/// Runs one script app at a time, on an app thread of its own that owns the script engine.
///
/// The owner of an app thread (the launcher, the `js` command) makes it with
/// `js_runner_context_alloc`, starts runs on it and joins them, and frees it. Every call here is
/// made from the owner's thread, except `js_runner_abort` and `js_runner_abort_all`, which any
/// thread may make. Events and console output arrive on the app thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct DaxoPubSub;
struct JsRunner;
struct JsRunnerApp;
struct JsRunnerContextHandle;
struct JsRunnerExecutionHandle;

inline constexpr char RECORD_JS_RUNNER[] = "js_runner";

enum JsRunnerError : uint8_t {
    JsRunnerErrorNone,
    JsRunnerErrorUnknown,
    JsRunnerErrorFilesystem,
    JsRunnerErrorOutOfMemory,
    JsRunnerErrorParseException,
    JsRunnerErrorInvalidAppId,
    JsRunnerErrorResource,
    JsRunnerErrorTimeout,
    JsRunnerErrorMax,
};

enum JsRunnerEventType : uint8_t {
    JsRunnerEventTypeScriptStarted,
    JsRunnerEventTypeScriptFinished,
};

struct JsRunnerEvent {
    JsRunnerEventType type;
    JsRunnerError error;
};

using JsRunnerEventCallback = void (*)(const JsRunnerEvent* event, void* context);

enum JsRunnerConsoleSeverity : uint8_t {
    JsRunnerConsoleSeverityLog,
    JsRunnerConsoleSeverityInfo,
    JsRunnerConsoleSeverityWarn,
    JsRunnerConsoleSeverityError,
};

enum JsRunnerConsoleSeparator : uint8_t {
    JsRunnerConsoleSeparatorNone,
    JsRunnerConsoleSeparatorSpace,
    JsRunnerConsoleSeparatorNewline,
};

/// One piece of console output, not terminated: the receiver uses `length`.
using JsRunnerConsoleOutCallback = void (*)(JsRunnerConsoleSeverity severity, const char* text,
                                            size_t length, JsRunnerConsoleSeparator separator,
                                            void* context);

/// Published once when the engine fails beyond repair; the app thread then never ends.
enum JsRunnerFatal : uint8_t {
    JsRunnerFatalGeneric,
    JsRunnerFatalOutOfMemory,
};

struct JsRunnerContextInitResult {
    JsRunnerError error;
    JsRunnerContextHandle* handle;  ///< Null on error.
};

struct JsRunnerRunResult {
    JsRunnerError error;
    JsRunnerExecutionHandle* handle;  ///< Null on error.
};

/// Makes the app thread with its engine and script API and returns once they are ready. At most one
/// exists in the system: another gives `JsRunnerErrorResource`. `heap_size` is what the script's
/// engine may use, in bytes. The console callback gets all output, on the app thread.
JsRunnerContextInitResult js_runner_context_alloc(JsRunner* instance, const char* app_id,
                                                  size_t heap_size,
                                                  JsRunnerConsoleOutCallback console_write_cb,
                                                  void* console_write_context);

/// Ends the app thread and frees the handle. A run that was started and not joined stops the
/// system.
void js_runner_context_free(JsRunnerContextHandle* handle);

/// Starts a script file, an ES module. The result is known before the script is parsed; parse, link
/// and evaluation outcomes arrive as events. `JsRunnerErrorResource` while a run is not joined,
/// `JsRunnerErrorFilesystem` when the file cannot be read.
JsRunnerRunResult js_runner_run(JsRunnerContextHandle* handle, const char* path,
                                JsRunnerEventCallback callback, void* context);

/// Starts a classic script in the global scope; a syntax error is returned as
/// `JsRunnerErrorParseException`, after its text went to the console. With `print_result` the
/// completion value goes to the console.
JsRunnerRunResult js_runner_run_snippet(JsRunnerContextHandle* handle, const char* code,
                                        bool print_result, JsRunnerEventCallback callback,
                                        void* context);

/// Waits until the run has finished and frees its handle (None), or returns
/// `JsRunnerErrorTimeout` with the handle still valid. `timeout` in milliseconds.
JsRunnerError js_runner_join(JsRunnerExecutionHandle* handle, uint32_t timeout);

/// Ends the run from another thread: its code, timers, fetches and listener. Nothing once it ended.
void js_runner_abort(JsRunnerExecutionHandle* handle);

/// Ends whatever script runs now, if any. Any thread.
void js_runner_abort_all(JsRunner* instance);

const char* js_runner_get_error_message(JsRunnerError error);

/// The channel of `JsRunnerFatal` bytes. Subscribers run on the failing app thread.
DaxoPubSub* js_runner_get_fatal_pubsub(JsRunner* instance);
