// listen("input", handler): Start, Ok, Back and the encoder, for the script alone while it listens.
#include "applications/services/js_runner/api.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/js_util.h"

namespace {

constexpr char kTag[] = "JsInput";
constexpr uint32_t kInputQueueSize = 32;

enum JsInputControl : uint8_t {
    JsInputControlEncoder,
    JsInputControlStart,
    JsInputControlOk,
    JsInputControlBack,
    JsInputControlMax,
};

constexpr const char* kTypeNames[InputTypeMAX] = {"press", "release", "short", "long", "repeat"};

struct KeyRow {
    InputKey key;
    JsInputControl control;
    const char* name;
    bool press_only;  ///< The encoder: one press a step.
    bool long_too;    ///< A long Back stays with the app below.
};

constexpr KeyRow kKeys[] = {
    {InputKeyUp, JsInputControlEncoder, "encoder", true, false},
    {InputKeyDown, JsInputControlEncoder, "encoder", true, false},
    {InputKeyOk, JsInputControlOk, "ok", false, true},
    {InputKeyBack, JsInputControlBack, "back", false, false},
    {InputKeyStart, JsInputControlStart, "start", false, true},
};

const KeyRow* js_input_control_from_event(const InputEvent& event) {
    for (const KeyRow& row : kKeys) {
        if (row.key != event.key || event.type >= InputTypeMAX) continue;
        if (row.press_only && event.type != InputTypePress) return nullptr;
        if (!row.long_too && !row.press_only && event.type == InputTypeLong) return nullptr;
        return &row;
    }
    return nullptr;
}

/// On the GUI thread, under the UI lock: only copies the event.
bool on_gui_input(const InputEvent* event, void* context) {
    if (!js_input_control_from_event(*event)) return false;
    auto* input = static_cast<JsRunnerAppInput*>(context);
    if (!input->input_queue->put(*event, 0ms)) DAXO_LOG_W(kTag, "Input event dropped");
    return true;
}

JSValue event_object(JSContext* context, const InputEvent& event, const KeyRow& row) {
    const JSValue object = JS_NewObject(context);
    if (JS_IsException(object)) return object;
    js_set_property(context, object, "key", JS_NewString(context, row.name));
    if (row.control == JsInputControlEncoder) {
        const bool up = event.key == InputKeyUp;
        js_set_property(context, object, "action",
                        JS_NewString(context, up ? "clockwise" : "counterclockwise"));
        js_set_property(context, object, "delta", JS_NewInt32(context, up ? 1 : -1));
    } else {
        js_set_property(context, object, "action", JS_NewString(context, kTypeNames[event.type]));
    }
    return object;
}

void on_input_queue(DaxoEventLoopObject*, void* context) {
    auto* app = static_cast<JsRunnerApp*>(context);
    const auto event = app->input.input_queue->take(0ms);
    daxo_check(event);
    const KeyRow* row = js_input_control_from_event(*event);
    if (!row || !JS_IsFunction(app->context, app->input.listen_handler)) return;
    JSContext* js = app->context;
    js_runner_app_callback(app, [&] {
        JSValue argument = event_object(js, *event, *row);
        if (JS_IsException(argument)) return JS_FreeValue(js, JS_GetException(js));
        const JsValue handler{js, JS_DupValue(js, app->input.listen_handler)};
        const JsValue result{js, JS_Call(js, handler, JS_UNDEFINED, 1, &argument)};
        JS_FreeValue(js, argument);
        if (!result.is_exception()) return;
        const JsValue exception{js, JS_GetException(js)};
        if (!app->should_terminate) js_log_exception(js, kTag, "Exception", exception);
    });
}

void remove_handler(JsRunnerApp* app) {
    JsRunnerAppInput& input = app->input;
    if (!JS_IsFunction(app->context, input.listen_handler)) return;
    JS_FreeValue(app->context, std::exchange(input.listen_handler, JS_UNDEFINED));
    daxo_event_loop_unsubscribe(app->event_loop->get(), input.input_queue->get());
    const GuiLock lock{input.gui};
    gui_layer_remove_input_callback(gui_get_layer(input.gui, GuiLayerIdSystem), on_gui_input);
    input.subscribed = false;
}

JSValue unbind(JSContext*, JSValueConst, int, JSValueConst*) {
    JsRunnerApp* app = js_runner_current_app();
    remove_handler(app);
    js_runner_app_stop_if_done(app);
    return JS_UNDEFINED;
}

JSValue listen(JSContext* context, JSValueConst, int argc, JSValueConst* argv) {
    if (argc < 2) return js_throw_type_error(context, "At least 2 arguments required");
    if (!JS_IsString(argv[0])) return js_throw_type_error(context, "String argument required");
    if (!JS_IsFunction(context, argv[1])) {
        return js_throw_type_error(context, "Function argument required");
    }
    const JsCString type{context, argv[0]};
    if (!type) return JS_EXCEPTION;
    if (type.view() != "input") return js_throw_type_error(context, "Unknown event type");
    JsRunnerApp* app = js_runner_current_app();
    JsRunnerAppInput& input = app->input;
    if (JS_IsFunction(context, input.listen_handler)) {
        return js_throw_type_error(context, "Handler override is forbidden");
    }
    const JSValue unbinder = JS_NewCFunction(context, unbind, "unbind", 0);
    if (JS_IsException(unbinder)) return unbinder;

    input.listen_handler = JS_DupValue(context, argv[1]);
    if (!input.subscribed) {
        {
            const GuiLock lock{input.gui};
            gui_layer_add_input_callback(gui_get_layer(input.gui, GuiLayerIdSystem), on_gui_input,
                                         &input);
            input.subscribed = true;
        }
        daxo_event_loop_subscribe_message_queue(app->event_loop->get(), input.input_queue->get(),
                                                DaxoEventLoopEventIn, on_input_queue, app);
    }
    return unbinder;
}

}  // namespace

void js_setup_input_methods(JsRunnerApp* app) {
    JSContext* context = app->context;
    const JsValue global{context, JS_GetGlobalObject(context)};
    js_set_property(context, global, "listen", JS_NewCFunction(context, listen, "listen", 2));
}

void js_runner_app_input_init(JsRunnerApp* app) {
    app->input.gui = static_cast<Gui*>(daxo_record_open(RECORD_GUI));
    app->input.input_queue = new daxo::Queue<InputEvent>{kInputQueueSize};
}

void js_runner_app_input_abort(JsRunnerApp* app) {
    if (app->input.subscribed) remove_handler(app);
}

void js_runner_app_input_deinit(JsRunnerApp* app) {
    delete std::exchange(app->input.input_queue, nullptr);
    daxo_record_close(RECORD_GUI);
    app->input.gui = nullptr;
}
