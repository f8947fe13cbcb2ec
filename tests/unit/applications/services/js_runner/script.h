/// A script app for a case: the runner's context, its console as text, and its last event.
#pragma once

#include <quickjs.h>
#include <quickjs_port.h>

#include <string>

#include "applications/services/js_runner/js_runner.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace test {

class Script {
public:
    /// Starts the system unless it runs.
    explicit Script(const char* app_id = "test.app", size_t heap_size = 98304);
    ~Script();

    /// Runs a file to its end and returns what it printed. Console pieces are written as the
    /// terminal shows them: severities as "W:" and the like, separators as " " and "\n".
    std::string run_file(const std::string& path, daxo::Milliseconds limit = 20s);

    /// Writes `source` to "/ext/test/<name>" first.
    std::string run_source(const std::string& source, const std::string& name = "main.js",
                           daxo::Milliseconds limit = 20s);

    /// A snippet of the prompt, to its end.
    std::string eval(const std::string& code);

    /// Runs `source` as a snippet in which the global `__convert(value)` calls `hook` with the
    /// value, on the app thread.
    using Hook = void (*)(JSContext* context, JSValueConst value);
    void call_native(const std::string& source, Hook hook);

    JsRunnerError started = JsRunnerErrorMax;   ///< What the last start returned.
    JsRunnerError finished = JsRunnerErrorMax;  ///< The last ScriptFinished.
    int finished_count = 0;
    std::string console;
    JsRunnerContextHandle* handle = nullptr;
    JsRunner* runner = nullptr;

    /// Runs on the app thread whenever the console gets a piece, before it is recorded.
    void (*on_piece)(const std::string& text) = nullptr;

private:
    static void write(JsRunnerConsoleSeverity severity, const char* text, size_t length,
                      JsRunnerConsoleSeparator separator, void* context);
    static void on_event(const JsRunnerEvent* event, void* context);
    std::string take();
};

}  // namespace test
