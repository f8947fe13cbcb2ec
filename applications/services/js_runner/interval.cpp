// setInterval, setTimeout, clearInterval and clearTimeout on the app's event loop.
#include <cmath>

#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/js_util.h"

namespace {

constexpr char kTag[] = "JsInterval";

constexpr float kMinimumDelayMs = 10.0f;
constexpr uint32_t kMaximumDelayMs = 2147483647;

/// A timer's record, node and event-loop timer, charged to the app's budget.
constexpr size_t kTimerCharge = sizeof(IntervalContext) + sizeof(daxo::LoopTimer) + 96;

uint32_t delay_of(JSContext* context, JSValueConst value) {
    double number = 0;
    // Only numbers count; a string, even of digits, is 0. NaN would escape the floor.
    if (JS_IsNumber(value)) JS_ToFloat64(context, &number, value);
    const float delay =
        std::fmax(std::isnan(number) ? 0.0f : static_cast<float>(number), kMinimumDelayMs);
    // A float has no 2147483647, only the 2^31 above it: the bound is one of whole milliseconds.
    if (delay >= static_cast<float>(kMaximumDelayMs)) return kMaximumDelayMs;
    return static_cast<uint32_t>(delay);
}

void remove_timer(JsRunnerApp* app, std::map<uint32_t, IntervalContext>::iterator entry) {
    JS_FreeValue(app->context, entry->second.callback);
    delete entry->second.timer;
    app->interval.intervals.erase(entry);
    app->budget.refund(kTimerCharge);
}

void on_timer(void* context) {
    const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context));
    JsRunnerApp* app = js_runner_current_app();
    const auto entry = app->interval.intervals.find(id);
    if (entry == app->interval.intervals.end()) {
        DAXO_LOG_E(kTag, "Dead interval timer with id = %lu", static_cast<unsigned long>(id));
        return;
    }
    JSContext* js = app->context;
    js_runner_app_callback(app, [&] {
        // The callback may clear its own timer: hold it for the call.
        const JsValue callback{js, JS_DupValue(js, entry->second.callback)};
        const JsValue result{js, JS_Call(js, callback, JS_UNDEFINED, 0, nullptr)};
        if (!result.is_exception()) return;
        const JsValue exception{js, JS_GetException(js)};
        if (app->should_terminate) return;
        const daxo::String text = js_get_exception_string(js, exception);
        console_print(app, JsRunnerConsoleSeverityError,
                      "Uncaught:", JsRunnerConsoleSeparatorSpace);
        console_print(app, JsRunnerConsoleSeverityError, text.c_str(),
                      JsRunnerConsoleSeparatorNewline);
    });
    const auto left = app->interval.intervals.find(id);
    if (left != app->interval.intervals.end() && left->second.once) {
        remove_timer(app, left);
        js_runner_app_stop_if_done(app);
    }
}

JSValue set_timer(JSContext* context, JSValueConst, int argc, JSValueConst* argv, int once) {
    if (argc != 2) return js_throw_error(context, "Wrong argument count");
    JsRunnerApp* app = js_runner_current_app();
    if (!app->budget.charge(kTimerCharge)) return js_throw_budget_exceeded(context);

    const uint32_t delay_ms = delay_of(context, argv[1]);
    const uint32_t id = app->interval.last_id++;
    auto* timer =
        new daxo::LoopTimer{app->event_loop->get(),
                            {on_timer, reinterpret_cast<void*>(static_cast<uintptr_t>(id))},
                            once ? DaxoEventLoopTimerTypeOnce : DaxoEventLoopTimerTypePeriodic};
    app->interval.intervals.emplace(
        id, IntervalContext{static_cast<bool>(once), timer, JS_DupValue(context, argv[0])});
    timer->start(daxo::Milliseconds{delay_ms});
    return JS_NewUint32(context, id);
}

JSValue clear_timer(JSContext* context, JSValueConst, int argc, JSValueConst* argv) {
    if (argc != 1) return js_throw_error(context, "Wrong argument count");
    JsRunnerApp* app = js_runner_current_app();
    // Ids count from 0, so a missing id must not mean the first timer.
    if (JS_IsNumber(argv[0])) {
        double number = 0;
        JS_ToFloat64(context, &number, argv[0]);
        if (std::isfinite(number) && number >= 0 && number < 4294967296.0) {
            js_interval_abort(app, static_cast<uint32_t>(number));
        }
    }
    js_runner_app_stop_if_done(app);
    return JS_UNDEFINED;
}

}  // namespace

void js_setup_interval_methods(JsRunnerApp* app) {
    JSContext* context = app->context;
    const JsValue global{context, JS_GetGlobalObject(context)};
    js_set_property(
        context, global, "setInterval",
        JS_NewCFunctionMagic(context, set_timer, "setInterval", 2, JS_CFUNC_generic_magic, 0));
    js_set_property(
        context, global, "setTimeout",
        JS_NewCFunctionMagic(context, set_timer, "setTimeout", 2, JS_CFUNC_generic_magic, 1));
    const JSValue clear = JS_NewCFunction(context, clear_timer, "clearInterval", 1);
    js_set_property(context, global, "clearTimeout", JS_DupValue(context, clear));
    js_set_property(context, global, "clearInterval", clear);
}

void js_interval_abort(JsRunnerApp* app, uint32_t id) {
    const auto entry = app->interval.intervals.find(id);
    if (entry == app->interval.intervals.end()) {
        DAXO_LOG_E(kTag, "Interval with ID %lu is not found", static_cast<unsigned long>(id));
        return;
    }
    remove_timer(app, entry);
}

void js_interval_abort_all(JsRunnerApp* app) {
    while (!app->interval.intervals.empty()) remove_timer(app, app->interval.intervals.begin());
}
