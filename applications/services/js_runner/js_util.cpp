/*
 * Carries values between native code and the QuickJS engine, and registers the classes and
 * properties that scripts see. The shared state is the current app's map of original constructors:
 * defining a class fills it, and native construction and instance checks read it, so a script that
 * overwrites a global does not change what they use. Engine values are reference counted, so much
 * of the code is about who frees what. Several helpers turn a failed conversion or lookup into a
 * plain result and discard the pending exception, while others leave it pending for the caller to
 * return.
 */
#include "applications/services/js_runner/js_util.h"

#include <cmath>
#include <cstring>

#include "applications/services/js_runner/app.h"

namespace {

// A thrown symbol or an object whose toString throws has no text; the log still needs one.
constexpr char kUnprintable[] = "(exception without a text)";

// The result is a new reference that the caller must free; the map keeps its own. An unknown name
// gives undefined, which is harmless to free.
JSValue original(JSContext* context, const char* name) {
    JsRunnerApp* app = js_runner_current_app();
    const auto found = app->originals.find(name);
    return found == app->originals.end() ? JS_UNDEFINED : JS_DupValue(context, found->second);
}

}  // namespace

JSValue js_object_construct(JSContext* context, const char* name, std::span<JSValueConst> args) {
    daxo_check(name);
    const JsValue constructor{context, original(context, name)};
    // An unknown name arrives here as undefined and fails the check, so the name must have been
    // kept before native code constructs from it.
    daxo_check(JS_IsFunction(context, constructor));
    return JS_CallConstructor(context, constructor, static_cast<int>(args.size()), args.data());
}

JSValue js_original(JSContext* context, const char* name) {
    return original(context, name);
}

void js_keep_original(JSContext* context, const char* name, JSValueConst constructor) {
    JsRunnerApp* app = js_runner_current_app();
    // Each name can be kept once; a second constructor under the same name fails here instead of
    // replacing the first.
    daxo_check(!app->originals.contains(name));
    app->originals.emplace(name, JS_DupValue(context, constructor));
}

DaxoString* js_string_to_daxo_string(JSContext* context, JSValueConst value) {
    // Testing the type first keeps a script's toString from running. A number such as 5 gives null
    // with no exception pending, whereas a null from the conversion below leaves one.
    if (!JS_IsString(value)) return nullptr;
    return js_value_to_daxo_string(context, value);
}

DaxoString* js_value_to_daxo_string(JSContext* context, JSValueConst value) {
    const JsCString text{context, value};
    if (!text) return nullptr;
    DaxoString* copy = daxo_string_alloc();
    daxo_string_set_strn(copy, text.c_str(), text.view().size());
    return copy;
}

JSValue js_utf8_string(JSContext* context, const DaxoString* text) {
    return JS_NewStringLen(context, daxo_string_get_cstr(text), daxo_string_size(text));
}

// Converts as script arithmetic does, so the string "12" gives 12. A conversion that throws, as
// for a symbol, counts as "not an integer" and its exception is dropped. On false, `out` is left
// untouched.
bool js_value_to_integer(JSContext* context, JSValueConst value, int* out) {
    double number;
    if (JS_ToFloat64(context, &number, value) < 0) {
        JS_FreeValue(context, JS_GetException(context));
        return false;
    }
    // The range test comes before the cast, which would be undefined for a double outside int. 3.9
    // gives 3 and -3.9 gives -3; 2147483646.5 passes as 2147483646, but 2147483647 is refused, as
    // are NaN and infinity.
    if (!std::isfinite(number) || number <= INT32_MIN || number >= INT32_MAX) return false;
    *out = static_cast<int>(std::trunc(number));
    return true;
}

JSValue js_to_display_string(JSContext* context, JSValueConst value) {
    if (!JS_IsSymbol(value)) return JS_ToString(context, value);
    // JS_ToString throws on a symbol, so its description is reached through its atom instead. The
    // atom is a counted reference too and is freed once the string exists.
    const JSAtom atom = JS_ValueToAtom(context, value);
    const JsValue description{context, JS_AtomToString(context, atom)};
    JS_FreeAtom(context, atom);
    const JsCString text{context, description};
    if (!text) return JS_EXCEPTION;
    const daxo::String shown{daxo_string_alloc_printf("Symbol(%s)", text.c_str())};
    return JS_NewStringLen(context, shown.c_str(), daxo_string_size(shown));
}

daxo::String js_get_exception_string(JSContext* context, JSValueConst exception) {
    JsValue text{context, js_to_display_string(context, exception)};
    if (text.is_exception()) {
        // The conversion may run the script's own toString, which can throw in turn. That second
        // exception is taken and freed so that reporting the first leaves nothing pending.
        JS_FreeValue(context, JS_GetException(context));
        return daxo::String{kUnprintable};
    }
    daxo::String result{js_value_to_daxo_string(context, text)};
    if (!result.get()) {
        JS_FreeValue(context, JS_GetException(context));
        return daxo::String{kUnprintable};
    }
    return result;
}

void js_log_exception(JSContext* context, const char* tag, const char* msg,
                      JSValueConst exception) {
    const daxo::String text = js_get_exception_string(context, exception);
    DAXO_LOG_E(tag, "%s: %s", msg, text.c_str());
}

void js_set_property(JSContext* context, JSValueConst object, const char* name, JSValue value) {
    // Fails only on a frozen object or without memory; either way the caller has nothing to add.
    if (JS_DefinePropertyValueStr(context, object, name, value, JS_PROP_C_W_E) < 0) {
        JS_FreeValue(context, JS_GetException(context));
    }
}

void js_set_method(JSContext* context, JSValueConst object, const char* name, JSCFunction* handler,
                   int length) {
    // Without the enumerable flag, methods stay out of for-in loops and Object.keys, unlike the
    // data properties that js_set_property defines.
    JS_DefinePropertyValueStr(context, object, name,
                              JS_NewCFunction(context, handler, name, length),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

void js_set_method_sym(JSContext* context, JSValueConst object, JSAtom symbol,
                       JSCFunction* handler) {
    JS_DefinePropertyValue(context, object, symbol, JS_NewCFunction(context, handler, "", 0),
                           JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

void js_set_property_getset(JSContext* context, JSValueConst object, const char* name,
                            JSCFunction* getter, JSCFunction* setter) {
    daxo_check(getter || setter);
    const JSAtom atom = JS_NewAtom(context, name);
    JS_DefinePropertyGetSet(
        context, object, atom,
        getter ? JS_NewCFunction2(context, getter, name, 0, JS_CFUNC_getter, 0) : JS_UNDEFINED,
        setter ? JS_NewCFunction2(context, setter, name, 1, JS_CFUNC_setter, 0) : JS_UNDEFINED, 0);
    JS_FreeAtom(context, atom);
}

JSValue js_iterator_result(JSContext* context, bool done, JSValue value) {
    const JSValue result = JS_NewObject(context);
    if (JS_IsException(result)) {
        // The value was handed over, so it must be freed even when no object could be made to hold
        // it.
        JS_FreeValue(context, value);
        return result;
    }
    js_set_property(context, result, "value", value);
    js_set_property(context, result, "done", JS_NewBool(context, done));
    return result;
}

bool js_is_instance_of(JSContext* context, JSValueConst object, const char* constructor_name) {
    const JsValue constructor{context, original(context, constructor_name)};
    if (!JS_IsFunction(context, constructor)) return false;
    const int result = JS_IsInstanceOf(context, object, constructor);
    // The instance check can run script code and throw; that reads as "no", with the exception
    // cleared.
    if (result < 0) JS_FreeValue(context, JS_GetException(context));
    return result > 0;
}

bool js_object_has_property(JSContext* context, JSValueConst object, const char* key) {
    // Primitives have no properties here: the string "abc" reports no "length". For objects,
    // inherited properties count as well.
    if (!JS_IsObject(object)) return false;
    const JSAtom atom = JS_NewAtom(context, key);
    const int result = JS_HasProperty(context, object, atom);
    JS_FreeAtom(context, atom);
    if (result < 0) JS_FreeValue(context, JS_GetException(context));
    return result > 0;
}

JSValue js_object_get_nested_property(JSContext* context, JSValueConst object,
                                      std::span<const char* const> keys) {
    // `current` owns one reference throughout, and a parent is freed only after its child has been
    // fetched. With keys "a" and "b", {a: {b: 7}} gives 7, while {a: 5} gives undefined because 5
    // is not an object. With no keys the object itself comes back as a new reference.
    JSValue current = JS_DupValue(context, object);
    for (const char* key : keys) {
        if (!js_object_has_property(context, current, key)) {
            JS_FreeValue(context, current);
            return JS_UNDEFINED;
        }
        const JSValue next = JS_GetPropertyStr(context, current, key);
        JS_FreeValue(context, current);
        if (JS_IsException(next)) return next;
        current = next;
    }
    return current;
}

// On success there are two references to the promise, one in `out` and one returned, so the native
// side can release its own while the script keeps the other. On failure `out` is not written.
JSValue js_promise_new(JSContext* context, JsPromise* out) {
    JSValue functions[2];
    const JSValue promise = JS_NewPromiseCapability(context, functions);
    if (JS_IsException(promise)) return promise;
    *out = {JS_DupValue(context, promise), functions[0], functions[1]};
    return promise;
}

void js_promise_settle(JSContext* context, JsPromise* promise, bool fulfil, JSValue value) {
    const JSValue function = fulfil ? promise->resolve : promise->reject;
    JS_FreeValue(context, JS_Call(context, function, JS_UNDEFINED, 1, &value));
    JS_FreeValue(context, value);
    // All three references in the struct go, including the one to the promise, so a caller that
    // still needs the promise must hold its own. A promise is settled once, since the functions
    // are undefined afterwards.
    js_promise_release(context, promise);
}

void js_promise_release(JSContext* context, JsPromise* promise) {
    // Each field becomes undefined before its old value is freed, so releasing twice does no harm.
    JS_FreeValue(context, std::exchange(promise->promise, JS_UNDEFINED));
    JS_FreeValue(context, std::exchange(promise->resolve, JS_UNDEFINED));
    JS_FreeValue(context, std::exchange(promise->reject, JS_UNDEFINED));
}

JSValue js_rejected_promise(JSContext* context, const char* msg) {
    js_throw_type_error(context, msg);
    // Throwing builds the error, and JS_GetException then takes it back out of the pending slot,
    // so the script sees a rejected promise and not a synchronous throw.
    return js_rejected_promise_from_exception(context, JS_GetException(context));
}

JSValue js_rejected_promise_from_exception(JSContext* context, JSValue exception) {
    JsPromise capability;
    const JSValue promise = js_promise_new(context, &capability);
    if (JS_IsException(promise)) {
        JS_FreeValue(context, exception);
        return promise;
    }
    js_promise_settle(context, &capability, false, exception);
    return promise;
}

JSValue js_throw_type_error(JSContext* context, const char* msg) {
    // The message goes through "%s" so that a percent sign in it is not read as a format.
    return JS_ThrowTypeError(context, "%s", msg);
}

bool js_check_new(JSContext* context, JSValueConst this_value) {
    // In a plain call the engine passes undefined as `this` to constructors of the kind
    // js_define_class makes, even when written as a method call.
    if (JS_IsObject(this_value)) return true;
    js_throw_type_error(context, "Class constructor cannot be invoked without 'new'");
    return false;
}

void* js_this_data(JSContext* context, JSValueConst value, JSClassID class_id) {
    // JS_GetOpaque gives null both for a value that is no object and for an object of another
    // class, so a method borrowed onto a foreign object ends here.
    void* data = JS_GetOpaque(value, class_id);
    if (!data) js_throw_type_error(context, "Invalid \"this\" value");
    return data;
}

JSValue js_new_object_for(JSContext* context, JSValueConst new_target, JSClassID class_id) {
    JsValue prototype{context, JS_GetPropertyStr(context, new_target, "prototype")};
    if (prototype.is_exception()) return prototype.release();
    // A subclass brings its own prototype through `new_target`. A script may also have set that
    // property to a non-object such as 5; the class prototype then takes its place.
    if (!JS_IsObject(prototype)) prototype = JsValue{context, JS_GetClassProto(context, class_id)};
    return JS_NewObjectProtoClass(context, prototype, class_id);
}

JSValue js_arraybuffer_from_sized_buffer(JSContext* context, uint8_t* buffer, size_t size) {
    // The bytes must come from ::operator new, to match the delete that runs when the buffer is
    // collected.
    return JS_NewArrayBuffer(
        context, buffer, size, [](JSRuntime*, void*, void* data) { ::operator delete(data); },
        nullptr, false);
}

JSValue js_throw_error(JSContext* context, const char* msg) {
    const JSValue error = JS_NewError(context);
    if (JS_IsException(error)) return error;
    js_set_property(context, error, "message", JS_NewString(context, msg));
    return JS_Throw(context, error);
}

JSValue js_throw_budget_exceeded(JSContext* context) {
    return JS_ThrowInternalError(context, "out of memory");
}

void js_define_class(JSContext* context, const char* name, JSCFunction* constructor, int length,
                     JSClassID class_id, JSValue prototype) {
    const JSValue function =
        JS_NewCFunction2(context, constructor, name, length, JS_CFUNC_constructor_or_func, 0);
    JS_SetConstructor(context, function, prototype);
    // Either branch uses up the caller's reference to `prototype`: the class table takes it over,
    // or it is freed, leaving the one that the constructor holds.
    if (class_id != 0) {
        JS_SetClassProto(context, class_id, prototype);
    } else {
        JS_FreeValue(context, prototype);
    }
    // The original takes its own reference first, because js_set_property below gives away the
    // only one held here.
    js_keep_original(context, name, function);
    const JsValue global{context, JS_GetGlobalObject(context)};
    js_set_property(context, global, name, function);
}
