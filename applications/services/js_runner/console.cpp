// console.log, info, warn and error.
#include <vector>

#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/js_util.h"

namespace {

/// What a value whose own conversion throws is shown as.
constexpr char kUnprintable[] = "[unprintable]";

/// The console throws nothing into the script: a value whose conversion throws is shown as such.
/// Only the end of the run (an abort, the memory) gets through.
JsValue console_text(JSContext* context, JsRunnerApp* app, JSValueConst value) {
    JsValue text{context, js_to_display_string(context, value)};
    if (!text.is_exception() || app->should_terminate || app->out_of_memory) return text;
    JS_FreeValue(context, JS_GetException(context));
    return JsValue{context, JS_NewString(context, kUnprintable)};
}

JSValue console_write(JSContext* context, JSValueConst, int argc, JSValueConst* argv, int magic) {
    JsRunnerApp* app = js_runner_current_app();
    if (!app->console.callback) return JS_UNDEFINED;
    // All are converted first, so that nothing is half written.
    std::vector<JsValue> texts;
    texts.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        texts.push_back(console_text(context, app, argv[i]));
        if (texts.back().is_exception()) return JS_EXCEPTION;
    }
    for (int i = 0; i < argc; ++i) {
        const JsCString text{context, texts[i]};
        if (!text) return JS_EXCEPTION;
        const auto separator =
            i + 1 == argc ? JsRunnerConsoleSeparatorNewline : JsRunnerConsoleSeparatorSpace;
        app->console.callback(static_cast<JsRunnerConsoleSeverity>(magic), text.c_str(),
                              text.view().size(), separator, app->console.callback_context);
    }
    return JS_UNDEFINED;
}

struct ConsoleMethod {
    const char* name;
    JsRunnerConsoleSeverity severity;
};

constexpr ConsoleMethod kMethods[] = {
    {"log", JsRunnerConsoleSeverityLog},
    {"info", JsRunnerConsoleSeverityInfo},
    {"warn", JsRunnerConsoleSeverityWarn},
    {"error", JsRunnerConsoleSeverityError},
};

}  // namespace

void js_setup_console(JsRunnerApp* app) {
    JSContext* context = app->context;
    const JsValue global{context, JS_GetGlobalObject(context)};
    const JSValue console = JS_NewObject(context);
    for (const ConsoleMethod& method : kMethods) {
        js_set_property(context, console, method.name,
                        JS_NewCFunctionMagic(context, console_write, method.name, 0,
                                             JS_CFUNC_generic_magic, method.severity));
    }
    js_set_property(context, global, "console", console);
}
