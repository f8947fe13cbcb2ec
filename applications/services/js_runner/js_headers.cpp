// Headers: an ordered list of name-value pairs, with get, set, has and iteration.
#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/classes.h"
#include "applications/services/js_runner/js_util.h"
#include "lib/http_message/http_headers.h"

namespace {

JSClassID headers_class;
JSClassID iterator_class;

/// The object holds one count, each live iterator one more.
struct HeadersNative {
    HttpHeaders headers;
    size_t ref_count = 1;
};

enum IterMode : uint8_t {
    IterModePairs,
    IterModeKeys,
    IterModeValues,
};

struct HeadersIter {
    HeadersNative* parent;
    size_t index;
    IterMode mode;
};

void unref(HeadersNative* native) {
    if (--native->ref_count == 0) delete native;
}

void finalize_headers(JSRuntime*, JSValue object) {
    unref(static_cast<HeadersNative*>(JS_GetOpaque(object, headers_class)));
}

void finalize_iterator(JSRuntime*, JSValue object) {
    auto* iterator = static_cast<HeadersIter*>(JS_GetOpaque(object, iterator_class));
    unref(iterator->parent);
    delete iterator;
}

JSValue new_headers(JSContext* context, JSValueConst new_target) {
    const JSValue object = js_new_object_for(context, new_target, headers_class);
    if (!JS_IsException(object)) JS_SetOpaque(object, new HeadersNative);
    return object;
}

JSValue constructor(JSContext* context, JSValueConst new_target, int, JSValueConst*) {
    if (!js_check_new(context, new_target)) return JS_EXCEPTION;
    return new_headers(context, new_target);
}

HttpHeaders* this_headers(JSContext* context, JSValueConst this_value) {
    auto* native = static_cast<HeadersNative*>(js_this_data(context, this_value, headers_class));
    return native ? &native->headers : nullptr;
}

JSValue string_of(JSContext* context, const daxo::String& text) {
    return js_utf8_string(context, text);
}

JSValue get(JSContext* context, JSValueConst this_value, int argc, JSValueConst* argv) {
    HttpHeaders* headers = this_headers(context, this_value);
    if (!headers) return JS_EXCEPTION;
    if (argc < 1) return js_throw_type_error(context, "At least 1 arguments required");
    const JsCString name{context, argv[0]};
    if (!name) return JS_EXCEPTION;
    const HttpHeader* header = http_headers_get(headers, name.c_str());
    return header ? string_of(context, header->value) : JS_NULL;
}

JSValue has(JSContext* context, JSValueConst this_value, int argc, JSValueConst* argv) {
    HttpHeaders* headers = this_headers(context, this_value);
    if (!headers) return JS_EXCEPTION;
    if (argc < 1) return js_throw_type_error(context, "At least 1 arguments required");
    const JsCString name{context, argv[0]};
    if (!name) return JS_EXCEPTION;
    return JS_NewBool(context, http_headers_get(headers, name.c_str()) != nullptr);
}

JSValue set(JSContext* context, JSValueConst this_value, int argc, JSValueConst* argv) {
    HttpHeaders* headers = this_headers(context, this_value);
    if (!headers) return JS_EXCEPTION;
    if (argc < 2) return js_throw_type_error(context, "At least 2 arguments required");
    const JsCString name{context, argv[0]};
    if (!name) return JS_EXCEPTION;
    const JsCString value{context, argv[1]};
    if (!value) return JS_EXCEPTION;
    http_headers_set(headers, name.c_str(), value.c_str());
    return JS_UNDEFINED;
}

JSValue for_each(JSContext* context, JSValueConst this_value, int argc, JSValueConst* argv) {
    HttpHeaders* headers = this_headers(context, this_value);
    if (!headers) return JS_EXCEPTION;
    if (argc < 1) return js_throw_type_error(context, "At least 1 arguments required");
    if (!JS_IsFunction(context, argv[0])) {
        return js_throw_type_error(context, "Function argument required");
    }
    const JSValueConst this_arg = argc > 1 ? argv[1] : JS_UNDEFINED;
    // The callback may change the list: it is read afresh at each step.
    for (size_t i = 0; i < headers->items.size(); ++i) {
        JSValue args[3] = {string_of(context, headers->items[i].value),
                           string_of(context, headers->items[i].key),
                           JS_DupValue(context, this_value)};
        const JsValue result{context, JS_Call(context, argv[0], this_arg, 3, args)};
        for (JSValue arg : args) JS_FreeValue(context, arg);
        if (result.is_exception()) return JS_EXCEPTION;
    }
    return JS_UNDEFINED;
}

JSValue make_iterator(JSContext* context, JSValueConst this_value, int, JSValueConst*, int mode) {
    auto* native = static_cast<HeadersNative*>(js_this_data(context, this_value, headers_class));
    if (!native) return JS_EXCEPTION;
    const JSValue iterator = JS_NewObjectClass(context, static_cast<int>(iterator_class));
    if (JS_IsException(iterator)) return iterator;
    ++native->ref_count;
    JS_SetOpaque(iterator, new HeadersIter{native, 0, static_cast<IterMode>(mode)});
    return iterator;
}

JSValue iterator_next(JSContext* context, JSValueConst this_value, int, JSValueConst*) {
    auto* iterator = static_cast<HeadersIter*>(js_this_data(context, this_value, iterator_class));
    if (!iterator) return JS_EXCEPTION;
    const std::vector<HttpHeader>& items = iterator->parent->headers.items;
    if (iterator->index >= items.size()) return js_iterator_result(context, true, JS_UNDEFINED);
    const HttpHeader& header = items[iterator->index++];
    switch (iterator->mode) {
    case IterModeKeys: return js_iterator_result(context, false, string_of(context, header.key));
    case IterModeValues:
        return js_iterator_result(context, false, string_of(context, header.value));
    default: break;
    }
    const JSValue pair = JS_NewArray(context);
    if (JS_IsException(pair)) return pair;
    JS_DefinePropertyValueUint32(context, pair, 0, string_of(context, header.key), JS_PROP_C_W_E);
    JS_DefinePropertyValueUint32(context, pair, 1, string_of(context, header.value), JS_PROP_C_W_E);
    return js_iterator_result(context, false, pair);
}

JSValue iterator_self(JSContext* context, JSValueConst this_value, int, JSValueConst*) {
    return JS_DupValue(context, this_value);
}

}  // namespace

void js_setup_headers(JsRunnerApp* app) {
    JSContext* context = app->context;
    JS_NewClassID(&headers_class);
    JS_NewClassID(&iterator_class);
    const JSClassDef headers_definition{.class_name = "Headers", .finalizer = finalize_headers};
    JS_NewClass(app->runtime, headers_class, &headers_definition);
    const JSClassDef iterator_definition{.class_name = "Headers Iterator",
                                         .finalizer = finalize_iterator};
    JS_NewClass(app->runtime, iterator_class, &iterator_definition);

    const JSValue iterator_prototype = JS_NewObject(context);
    js_set_method(context, iterator_prototype, "next", iterator_next);
    const JsValue global{context, JS_GetGlobalObject(context)};
    const JsValue symbol_class{context, JS_GetPropertyStr(context, global, "Symbol")};
    const JsValue symbol{context, JS_GetPropertyStr(context, symbol_class, "iterator")};
    const JSAtom atom = JS_ValueToAtom(context, symbol);
    js_set_method_sym(context, iterator_prototype, atom, iterator_self);
    JS_SetClassProto(context, iterator_class, iterator_prototype);

    const JSValue prototype = JS_NewObject(context);
    js_set_method(context, prototype, "get", get, 1);
    js_set_method(context, prototype, "has", has, 1);
    js_set_method(context, prototype, "set", set, 2);
    js_set_method(context, prototype, "forEach", for_each, 1);
    JS_DefinePropertyValueStr(context, prototype, "entries",
                              JS_NewCFunctionMagic(context, make_iterator, "entries", 0,
                                                   JS_CFUNC_generic_magic, IterModePairs),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    JS_DefinePropertyValueStr(context, prototype, "keys",
                              JS_NewCFunctionMagic(context, make_iterator, "keys", 0,
                                                   JS_CFUNC_generic_magic, IterModeKeys),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    JS_DefinePropertyValueStr(context, prototype, "values",
                              JS_NewCFunctionMagic(context, make_iterator, "values", 0,
                                                   JS_CFUNC_generic_magic, IterModeValues),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    JS_FreeAtom(context, atom);
    js_define_class(context, "Headers", constructor, 0, headers_class, prototype);
}

JSValue js_headers_alloc(JSContext* context, StringSlice headers_text) {
    const JsValue prototype{context, JS_GetClassProto(context, headers_class)};
    JsValue object{context, JS_NewObjectProtoClass(context, prototype, headers_class)};
    if (object.is_exception()) return object.release();
    auto* native = new HeadersNative;
    JS_SetOpaque(object, native);
    if (!http_headers_parse(&native->headers, headers_text.first_char, headers_text.length)) {
        return js_throw_error(context, "Error parsing headers");
    }
    return object.release();
}
