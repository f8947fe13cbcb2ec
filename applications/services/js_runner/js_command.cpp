// The shell's "js": runs a script file, opens a prompt, or ends the running script.
#include <cstring>

#include "applications/services/js_runner/js_runner.h"
#include "lib/cli/banner.h"
#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/argparse.h"
#include "lib/toolbox/get_line.h"

namespace {

constexpr char kDefaultAppId[] = "app.vesk.cli";
constexpr size_t kHeapSize = 98304;
constexpr size_t kMaxLineLength = 200;
constexpr char kPrompt[] = "JS>: ";
constexpr uint32_t kHangUpPollMs = 100;

struct JsCliParams {
    daxo::String script_path{static_cast<DaxoString*>(nullptr)};
    daxo::String app_id{static_cast<DaxoString*>(nullptr)};
    bool abort_scripts = false;
    bool help = false;
    bool failed = false;
};

struct SeverityStyle {
    const char* prefix;
    const char* suffix;
};

constexpr SeverityStyle kStyles[] = {
    {"", ""},
    {"\033[1;32m", "\033[0m"},
    {"\033[1;33m", "\033[0m"},
    {"\033[1;31m", "\033[0m"},
};

constexpr const char* kSeparators[] = {"", " ", "\r\n"};

void on_option(char opt, const char* optarg, void* context) {
    auto* params = static_cast<JsCliParams*>(context);
    switch (opt) {
    case 'h': params->help = true; break;
    case 'k': params->abort_scripts = true; break;
    case 'i': params->app_id = daxo::String{optarg}; break;
    case 0:
        if (params->script_path.get()) params->failed = true;
        params->script_path = daxo::String{optarg};
        break;
    default: params->failed = true;
    }
}

void print_usage() {
    printf("Usage: js [-i app_id] [filename]\r\n"
           "       js -k\r\n"
           "       js -h\r\n");
}

/// On the app thread: straight into the shell's pipe.
void write_console(JsRunnerConsoleSeverity severity, const char* text, size_t length,
                   JsRunnerConsoleSeparator separator, void* context) {
    auto* pipe = static_cast<PipeSide*>(context);
    const SeverityStyle& style = kStyles[severity];
    pipe_send(pipe, style.prefix, strlen(style.prefix));
    pipe_send(pipe, text, length);
    pipe_send(pipe, style.suffix, strlen(style.suffix));
    pipe_send(pipe, kSeparators[separator], strlen(kSeparators[separator]));
}

void on_file_event(const JsRunnerEvent* event, void* context) {
    // An uncaught error (Unknown) is on the console already, as the prompt shows it.
    if (event->type != JsRunnerEventTypeScriptFinished || event->error == JsRunnerErrorNone ||
        event->error == JsRunnerErrorUnknown) {
        return;
    }
    auto* pipe = static_cast<PipeSide*>(context);
    const daxo::String text{daxo_string_alloc_printf("Error running script: %s\r\n",
                                                     js_runner_get_error_message(event->error))};
    pipe_send(pipe, text.c_str(), daxo_string_size(text));
}

/// Waits for the run to end. A client that has hung up sees none of it: the run ends at once, so
/// that a script that never returns does not keep a session, and the runner, for good.
void await_run(JsRunnerExecutionHandle* run, PipeSide* pipe) {
    while (js_runner_join(run, kHangUpPollMs) == JsRunnerErrorTimeout) {
        if (pipe_state(pipe) == PipeStateBroken) js_runner_abort(run);
    }
}

JsRunnerContextHandle* open_context(JsRunner* runner, PipeSide* pipe, const char* app_id) {
    const JsRunnerContextInitResult result =
        js_runner_context_alloc(runner, app_id, kHeapSize, write_console, pipe);
    if (result.error != JsRunnerErrorNone) {
        printf("Error allocating JS context: %s\r\n", js_runner_get_error_message(result.error));
    }
    return result.handle;
}

void run_file(JsRunner* runner, PipeSide* pipe, const char* app_id, const char* path) {
    JsRunnerContextHandle* handle = open_context(runner, pipe, app_id);
    if (!handle) return;
    const JsRunnerRunResult run = js_runner_run(handle, path, on_file_event, pipe);
    if (run.error != JsRunnerErrorNone) {
        printf("Error running script: %s\r\n", js_runner_get_error_message(run.error));
    } else {
        await_run(run.handle, pipe);
    }
    js_runner_context_free(handle);
}

/// Runs one line of the prompt and waits for it.
void run_line(JsRunnerContextHandle* handle, const char* text, PipeSide* pipe) {
    const JsRunnerRunResult run = js_runner_run_snippet(handle, text, true, nullptr, nullptr);
    if (run.error != JsRunnerErrorNone) {
        // A syntax error's text is on the console already, in red.
        printf("Error: %s\r\n", js_runner_get_error_message(run.error));
    } else {
        await_run(run.handle, pipe);
    }
}

void run_prompt(JsRunner* runner, PipeSide* pipe, const char* app_id) {
    JsRunnerContextHandle* handle = open_context(runner, pipe, app_id);
    if (!handle) return;
    printf(CLI_DEVICE_BANNER("\033[92m> REPL") ANSI_RESET);
    printf("%s", kPrompt);
    fflush(stdout);
    for (;;) {
        const GetLineResult line = get_line(kMaxLineLength);
        if (line.error == GetLineErrorInterrupt || line.error == GetLineErrorEOF) break;
        if (line.error == GetLineErrorTooLong) {
            printf("Too long\r\n");
            continue;
        }
        const daxo::String text{line.line};
        printf("\r\n");
        if (text.view() == "exit") break;
        // As after a line too long: the same prompt goes on.
        if (text.view().empty()) continue;
        run_line(handle, text.c_str(), pipe);
        printf("%s", kPrompt);
        fflush(stdout);
    }
    js_runner_context_free(handle);
}

}  // namespace

void js_cli_command(PipeSide* pipe, DaxoString* args, void*) {
    JsCliParams params;
    const bool parsed = parse_args(args, "hi:k", on_option, &params);
    if (!parsed || params.failed || params.help ||
        (params.abort_scripts && (params.script_path.get() || params.app_id.get()))) {
        return print_usage();
    }
    const daxo::Record<JsRunner> runner{RECORD_JS_RUNNER};
    if (params.abort_scripts) return js_runner_abort_all(runner);

    const char* app_id = params.app_id.get() ? params.app_id.c_str() : kDefaultAppId;
    if (params.script_path.get()) return run_file(runner, pipe, app_id, params.script_path.c_str());
    run_prompt(runner, pipe, app_id);
}
