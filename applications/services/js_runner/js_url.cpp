// URL: a parsed absolute URL, read-only.
#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/js_util.h"
#include "lib/toolbox/url.h"

namespace {

JSClassID class_id;

struct PartRow {
    const char* name;
    UrlPartId part;
};

constexpr PartRow kParts[] = {
    {"href", UrlPartIdHref},         {"origin", UrlPartIdOrigin},
    {"protocol", UrlPartIdProtocol}, {"host", UrlPartIdHost},
    {"hostname", UrlPartIdHostname}, {"port", UrlPartIdPort},
    {"pathname", UrlPartIdPathname}, {"search", UrlPartIdSearch},
    {"hash", UrlPartIdHash},
};

void finalize(JSRuntime*, JSValue object) {
    url_free(static_cast<Url*>(JS_GetOpaque(object, class_id)));
}

JSValue constructor(JSContext* context, JSValueConst new_target, int argc, JSValueConst* argv) {
    if (!js_check_new(context, new_target)) return JS_EXCEPTION;
    if (argc < 1) return js_throw_type_error(context, "At least 1 arguments required");
    const JsCString text{context, argv[0]};
    if (!text) return JS_EXCEPTION;
    daxo::Owned<Url, url_free> url{url_alloc()};
    if (!text.is_whole() || !url_parse(url, text.c_str())) {
        return js_throw_type_error(context, "Invalid URL");
    }
    const JSValue object = js_new_object_for(context, new_target, class_id);
    if (!JS_IsException(object)) JS_SetOpaque(object, url.release());
    return object;
}

JSValue get_part(JSContext* context, JSValueConst this_value, int, JSValueConst*, int magic) {
    auto* url = static_cast<Url*>(js_this_data(context, this_value, class_id));
    if (!url) return JS_EXCEPTION;
    const StringSlice* part = url_get_part(url, static_cast<UrlPartId>(magic));
    return JS_NewStringLen(context, part->first_char, part->length);
}

JSValue to_string(JSContext* context, JSValueConst this_value, int argc, JSValueConst* argv) {
    return get_part(context, this_value, argc, argv, UrlPartIdHref);
}

}  // namespace

void js_setup_url(JsRunnerApp* app) {
    JSContext* context = app->context;
    JS_NewClassID(&class_id);
    const JSClassDef definition{.class_name = "URL", .finalizer = finalize};
    JS_NewClass(app->runtime, class_id, &definition);

    const JSValue prototype = JS_NewObject(context);
    for (const PartRow& row : kParts) {
        const JSAtom atom = JS_NewAtom(context, row.name);
        JS_DefinePropertyGetSet(
            context, prototype, atom,
            JS_NewCFunctionMagic(context, get_part, row.name, 0, JS_CFUNC_generic_magic, row.part),
            JS_UNDEFINED, 0);
        JS_FreeAtom(context, atom);
    }
    js_set_method(context, prototype, "toString", to_string);
    js_define_class(context, "URL", constructor, 1, class_id, prototype);
}
