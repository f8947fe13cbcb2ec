#include "tests/unit/applications/services/js_runner/script.h"

#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/js_util.h"

namespace test {

namespace {

constexpr const char* kSeverities[] = {"", "I:", "W:", "E:"};
constexpr const char* kSeparators[] = {"", " ", "\n"};
constexpr char kInstall[] = "\x01install";

Script::Hook current_hook;

JSValue call_hook(JSContext* context, JSValueConst, int argc, JSValueConst* argv) {
    current_hook(context, argc > 0 ? argv[0] : JS_UNDEFINED);
    return JS_UNDEFINED;
}

}  // namespace

Script::Script(const char* app_id, size_t heap_size) {
    if (!daxo_record_exists(RECORD_JS_RUNNER)) start_system_at_rest();
    runner = static_cast<JsRunner*>(daxo_record_open(RECORD_JS_RUNNER));
    const JsRunnerContextInitResult result =
        js_runner_context_alloc(runner, app_id, heap_size, write, this);
    EXPECT_EQ(result.error, JsRunnerErrorNone);
    handle = result.handle;
}

Script::~Script() {
    if (handle) js_runner_context_free(handle);
    daxo_record_close(RECORD_JS_RUNNER);
}

void Script::write(JsRunnerConsoleSeverity severity, const char* text, size_t length,
                   JsRunnerConsoleSeparator separator, void* context) {
    auto* script = static_cast<Script*>(context);
    const std::string piece(text, length);
    if (piece == kInstall) {
        JSContext* js = js_runner_current_app()->context;
        const JsValue global{js, JS_GetGlobalObject(js)};
        js_set_property(js, global, "__convert", JS_NewCFunction(js, call_hook, "__convert", 1));
        return;
    }
    if (script->on_piece) script->on_piece(piece);
    script->console += kSeverities[severity] + piece + kSeparators[separator];
}

void Script::on_event(const JsRunnerEvent* event, void* context) {
    auto* script = static_cast<Script*>(context);
    if (event->type != JsRunnerEventTypeScriptFinished) return;
    script->finished = event->error;
    ++script->finished_count;
}

std::string Script::take() {
    return std::exchange(console, {});
}

std::string Script::run_file(const std::string& path, daxo::Milliseconds limit) {
    finished = JsRunnerErrorMax;
    const JsRunnerRunResult run = js_runner_run(handle, path.c_str(), on_event, this);
    started = run.error;
    if (run.error != JsRunnerErrorNone) return take();
    if (js_runner_join(run.handle, limit.count()) == JsRunnerErrorTimeout) {
        ADD_FAILURE() << "the script still runs: " << console;
        js_runner_abort(run.handle);
        EXPECT_EQ(js_runner_join(run.handle, DaxoWaitForever), JsRunnerErrorNone);
    }
    return take();
}

std::string Script::run_source(const std::string& source, const std::string& name,
                               daxo::Milliseconds limit) {
    write_file("/ext/test/" + name, source);
    return run_file("/ext/test/" + name, limit);
}

std::string Script::eval(const std::string& code) {
    finished = JsRunnerErrorMax;
    const JsRunnerRunResult run = js_runner_run_snippet(handle, code.c_str(), true, on_event, this);
    started = run.error;
    if (run.error == JsRunnerErrorNone) {
        EXPECT_EQ(js_runner_join(run.handle, 20'000), JsRunnerErrorNone);
    }
    return take();
}

void Script::call_native(const std::string& source, Hook hook) {
    current_hook = hook;
    eval(std::string("console.log('") + kInstall + "')");
    eval(source);
}

}  // namespace test
