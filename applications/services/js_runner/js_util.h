/// Helpers that every part of the script API binds with. App thread only. Values given to a helper
/// are borrowed unless it says that it takes them.
#pragma once

#include <quickjs.h>

#include <span>
#include <string_view>

#include "lib/daxo/owned.h"

struct JsRunnerApp;

/// A value that the native side holds, freed with it.
class JsValue {
public:
    JsValue() = default;
    JsValue(JSContext* context, JSValue value) : context_(context), value_(value) {}
    JsValue(JsValue&& other)
        : context_(other.context_), value_(std::exchange(other.value_, JS_UNDEFINED)) {}
    JsValue& operator=(JsValue&& other) {
        reset();
        context_ = other.context_;
        value_ = std::exchange(other.value_, JS_UNDEFINED);
        return *this;
    }
    ~JsValue() { reset(); }

    JSValue get() const { return value_; }
    operator JSValueConst() const { return value_; }
    [[nodiscard]] JSValue release() { return std::exchange(value_, JS_UNDEFINED); }
    bool is_exception() const { return JS_IsException(value_); }

    void reset() {
        if (context_) JS_FreeValue(context_, std::exchange(value_, JS_UNDEFINED));
    }

private:
    JSContext* context_ = nullptr;
    JSValue value_ = JS_UNDEFINED;
};

/// A C string that the engine made, freed with it. Null when the conversion threw.
class JsCString {
public:
    JsCString(JSContext* context, JSValueConst value)
        : context_(context), text_(JS_ToCStringLen(context, &length_, value)) {}
    ~JsCString() {
        if (text_) JS_FreeCString(context_, text_);
    }
    JsCString(const JsCString&) = delete;
    JsCString& operator=(const JsCString&) = delete;

    explicit operator bool() const { return text_ != nullptr; }
    const char* c_str() const { return text_; }
    std::string_view view() const { return {text_, length_}; }
    /// Whether `c_str` is all of it: a NUL inside would cut a parser's C text short.
    bool is_whole() const { return view().find('\0') == std::string_view::npos; }

private:
    JSContext* context_;
    size_t length_ = 0;
    const char* text_;
};

/// `new` of the constructor that the engine made under `name`, whatever the global holds now.
JSValue js_object_construct(JSContext* context, const char* name,
                            std::span<JSValueConst> args = {});

/// The constructor that the engine made under `name`, or undefined.
JSValue js_original(JSContext* context, const char* name);

/// Keeps `constructor` as the original of `name`, for `js_object_construct` and
/// `js_is_instance_of`. Takes a reference of its own.
void js_keep_original(JSContext* context, const char* name, JSValueConst constructor);

/// A copy of a string value; null when the value is not a string.
DaxoString* js_string_to_daxo_string(JSContext* context, JSValueConst value);

/// The value converted to a string, as a copy; null when the conversion threw (the exception is
/// then pending).
DaxoString* js_value_to_daxo_string(JSContext* context, JSValueConst value);

JSValue js_utf8_string(JSContext* context, const DaxoString* text);

/// True only for a finite number strictly between INT32_MIN and INT32_MAX, truncated.
bool js_value_to_integer(JSContext* context, JSValueConst value, int* out);

/// The value as a string, as the console and the prompt show it: a symbol reads "Symbol(s)", which
/// an implicit conversion refuses. An exception when the conversion throws.
JSValue js_to_display_string(JSContext* context, JSValueConst value);

/// The pending exception's text, "Error: message" for errors; a fixed text for one that cannot be
/// converted, which then stays unconverted.
daxo::String js_get_exception_string(JSContext* context, JSValueConst exception);

/// Logs "<msg>: <text>" at Error.
void js_log_exception(JSContext* context, const char* tag, const char* msg, JSValueConst exception);

/// Defines an own data property, so that no inherited setter runs. Takes the value.
void js_set_property(JSContext* context, JSValueConst object, const char* name, JSValue value);

void js_set_method(JSContext* context, JSValueConst object, const char* name, JSCFunction* handler,
                   int length = 0);
void js_set_method_sym(JSContext* context, JSValueConst object, JSAtom symbol,
                       JSCFunction* handler);

/// An accessor that is neither enumerable nor configurable.
void js_set_property_getset(JSContext* context, JSValueConst object, const char* name,
                            JSCFunction* getter, JSCFunction* setter);

/// {value, done}. Takes the value.
JSValue js_iterator_result(JSContext* context, bool done, JSValue value);

/// instanceof the original constructor of that name; false when there is none.
bool js_is_instance_of(JSContext* context, JSValueConst object, const char* constructor_name);

bool js_object_has_property(JSContext* context, JSValueConst object, const char* key);

/// Follows the keys; undefined as soon as one is missing. An exception from a getter is returned.
JSValue js_object_get_nested_property(JSContext* context, JSValueConst object,
                                      std::span<const char* const> keys);

/// A promise and its resolving functions, which the native side holds until it settles it.
struct JsPromise {
    JSValue promise = JS_UNDEFINED;
    JSValue resolve = JS_UNDEFINED;
    JSValue reject = JS_UNDEFINED;
};

/// Null members on an engine that is out of memory: the returned value is then the exception.
JSValue js_promise_new(JSContext* context, JsPromise* out);

/// Settles and releases the resolving functions; takes `value`. The promise itself stays.
void js_promise_settle(JSContext* context, JsPromise* promise, bool fulfil, JSValue value);
void js_promise_release(JSContext* context, JsPromise* promise);

JSValue js_rejected_promise(JSContext* context, const char* msg);
/// Takes the exception.
JSValue js_rejected_promise_from_exception(JSContext* context, JSValue exception);

/// A TypeError with this message, thrown.
JSValue js_throw_type_error(JSContext* context, const char* msg);

/// The check of every class constructor: `this` must be an object (the constructor was called with
/// `new`).
bool js_check_new(JSContext* context, JSValueConst this_value);

/// The native data of `value` if it is of `class_id`; else null, with "Invalid \"this\" value"
/// thrown.
void* js_this_data(JSContext* context, JSValueConst value, JSClassID class_id);

/// An object of the class with the prototype of `new_target` (or the class prototype).
JSValue js_new_object_for(JSContext* context, JSValueConst new_target, JSClassID class_id);

/// An ArrayBuffer over bytes of the system heap, which frees them with itself.
JSValue js_arraybuffer_from_sized_buffer(JSContext* context, uint8_t* buffer, size_t size);

/// A plain Error with this message, thrown.
JSValue js_throw_error(JSContext* context, const char* msg);

/// The out-of-memory error, after the budget refused a charge (which set the mark).
JSValue js_throw_budget_exceeded(JSContext* context);

/// Defines the global class `name`: a constructor that gets `new.target` as `this` under `new`,
/// with `prototype` (taken), which objects of `class_id` (unless 0) get too. The constructor is
/// kept as the original of `name`.
void js_define_class(JSContext* context, const char* name, JSCFunction* constructor, int length,
                     JSClassID class_id, JSValue prototype);
