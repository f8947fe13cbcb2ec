// console.log, info, warn and error.
#include <vector>

#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/js_util.h"

namespace {

JSValue console_write(JSContext* context, JSValueConst, int argc, JSValueConst* argv, int magic) {
    JsRunnerApp* app = js_runner_current_app();
    if (!app->console.callback) return JS_UNDEFINED;
    // All are converted first: one that throws goes to the script, and nothing is half written.
    std::vector<JsValue> texts;
    texts.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        texts.emplace_back(context, JS_ToString(context, argv[i]));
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
