// Response: made by fetch; `new Response()` gives a plain object.
#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/classes.h"
#include "applications/services/js_runner/js_util.h"

namespace {

constexpr JSClassID kPlainObjectClass = 1;

JSValue constructor(JSContext* context, JSValueConst new_target, int, JSValueConst*) {
    if (!js_check_new(context, new_target)) return JS_EXCEPTION;
    return js_new_object_for(context, new_target, kPlainObjectClass);
}

}  // namespace

void js_setup_response(JsRunnerApp* app) {
    js_define_class(app->context, "Response", constructor, 0, 0, JS_NewObject(app->context));
}

JSValue js_response_alloc(JSContext* context, uint32_t status, StringSlice status_text,
                          JSClassID class_id) {
    JSValue response;
    if (class_id == kPlainObjectClass) {
        JSValueConst no_args[1] = {JS_UNDEFINED};
        response = js_object_construct(context, "Response", std::span{no_args, 0});
    } else {
        const JsValue prototype{context, JS_GetClassProto(context, class_id)};
        response = JS_NewObjectProtoClass(context, prototype, class_id);
    }
    if (JS_IsException(response)) return response;
    js_set_property(context, response, "status", JS_NewUint32(context, status));
    js_set_property(context, response, "statusText",
                    JS_NewStringLen(context, status_text.first_char, status_text.length));
    js_set_property(context, response, "ok", JS_NewBool(context, status >= 200 && status <= 299));
    return response;
}
