// Constructors that scripts make without using them, so that such scripts load.
#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/js_util.h"

namespace {

/// The engine's class of ordinary objects.
constexpr JSClassID kPlainObjectClass = 1;

JSValue empty_constructor(JSContext* context, JSValueConst this_value, int, JSValueConst*) {
    if (!js_check_new(context, this_value)) return JS_EXCEPTION;
    return js_new_object_for(context, this_value, kPlainObjectClass);
}

constexpr const char* kStubs[] = {"AbortController", "DOMException", "FormData"};

}  // namespace

void js_setup_stubs(JsRunnerApp* app) {
    JSContext* context = app->context;
    const JsValue global{context, JS_GetGlobalObject(context)};
    for (const char* name : kStubs) {
        js_set_property(
            context, global, name,
            JS_NewCFunction2(context, empty_constructor, name, 0, JS_CFUNC_constructor_or_func, 0));
    }
}
