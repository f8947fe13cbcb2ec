#include "applications/services/canvas/canvas.h"
#include "applications/system/js_app_launcher/launcher.h"
#include "applications/system/js_app_launcher/views.h"

namespace js_app_launcher {

namespace {

constexpr char kTag[] = "JsAppLauncher";

constexpr DaxoLogLevel kConsoleLevels[] = {
    DaxoLogLevelDebug,
    DaxoLogLevelInfo,
    DaxoLogLevelWarn,
    DaxoLogLevelError,
};

/// The script runs, behind a loading screen that stays under whatever it draws.
struct RunScene {
    void on_enter() {
        daxo_check(app.has_app());
        if (start_app()) {
            canvas_set_clear_on_back(canvas, false);
        } else {
            scene_manager_next_scene(app.scenes(), SceneIdStatus);
        }
    }

    void on_exit();
    bool on_event(const SceneManagerEvent& event);

    bool start_app();
    void build_loading_screen();
    void finish_run();

    static void on_runner_event(const JsRunnerEvent* event, void* context);
    static void on_console(JsRunnerConsoleSeverity severity, const char* text, size_t length,
                           JsRunnerConsoleSeparator separator, void* context);
    static bool on_system_input(const InputEvent* event, void* context);

    Launcher& app;
    daxo::Record<CanvasSrv> canvas{RECORD_CANVAS};
    std::optional<daxo::Record<JsRunner>> runner;
    Loading front;
    Loading back;
    JsRunnerContextHandle* js_runner_handle = nullptr;
    JsRunnerExecutionHandle* js_runner_exec_handle = nullptr;
    const char* js_app_id = nullptr;
    JsRunnerError js_error = JsRunnerErrorUnknown;
};

void RunScene::build_loading_screen() {
    const GuiLock lock = app.lock();
    front = loading_alloc(app.front(), GuiDisplayIdFront);
    back = loading_alloc(app.back_window(), GuiDisplayIdBack);
    gui_layer_add_input_callback(gui_get_layer(app.gui(), GuiLayerIdSystem), on_system_input, this);
}

bool RunScene::start_app() {
    const JsAppInfo& info = app.app_info();
    runner.emplace(RECORD_JS_RUNNER);
    js_app_id = nullptr;
    js_error = JsRunnerErrorUnknown;
    build_loading_screen();

    const JsRunnerContextInitResult context = js_runner_context_alloc(
        *runner, info.manifest.id, info.manifest.heap_size, on_console, this);
    if (context.error == JsRunnerErrorNone) {
        js_runner_handle = context.handle;
        js_app_id = info.manifest.id;
        const JsRunnerRunResult run =
            js_runner_run(js_runner_handle, info.path.entry, on_runner_event, this);
        js_error = run.error;
        js_runner_exec_handle = run.handle;
    } else {
        js_error = context.error;
    }
    app.show_status = show_status_of(js_error);
    return js_error == JsRunnerErrorNone;
}

void RunScene::on_exit() {
    if (js_runner_exec_handle) {
        js_runner_abort(js_runner_exec_handle);
        daxo_check(js_runner_join(js_runner_exec_handle, DaxoWaitForever) == JsRunnerErrorNone);
        js_runner_exec_handle = nullptr;
    }
    canvas_set_clear_on_back(canvas, true);
    if (js_runner_handle) js_runner_context_free(std::exchange(js_runner_handle, nullptr));
    {
        const GuiLock lock = app.lock();
        loading_free(front);
        loading_free(back);
        gui_layer_remove_input_callback(gui_get_layer(app.gui(), GuiLayerIdSystem),
                                        on_system_input);
    }
    if (js_app_id) {
        const CanvasResult result = canvas_delete_elements(canvas, js_app_id, nullptr);
        if (result != CanvasResultOk && result != CanvasResultEmptyScreen) {
            DAXO_LOG_W(kTag, "Failed to clear canvas: %d", result);
        }
        js_app_id = nullptr;
    }
    runner.reset();
}

void RunScene::finish_run() {
    if (js_error == JsRunnerErrorNone) {
        scene_manager_previous_scene(app.scenes());
        return;
    }
    app.show_status = show_status_of(js_error);
    scene_manager_next_scene(app.scenes(), SceneIdStatus);
}

bool RunScene::on_event(const SceneManagerEvent& event) {
    if (event.type == SceneManagerEventTypeBack) return true;
    if (event.type != SceneManagerEventTypeCustom) return false;
    if (event.event == CustomEventScriptStarted) {
        const GuiLock lock = app.lock();
        if (front.spinner) anim_player_pause(front.spinner);
        if (back.spinner) anim_player_pause(back.spinner);
    } else if (event.event == CustomEventScriptFinished ||
               event.event == CustomEventLongBackPressed) {
        finish_run();
    } else if (event.event >= CustomEventScriptErrorBase &&
               event.event <= (CustomEventScriptErrorBase | CustomEventScriptErrorMask)) {
        js_error = static_cast<JsRunnerError>(event.event & CustomEventScriptErrorMask);
        daxo_check(js_error < JsRunnerErrorMax);
        finish_run();
    }
    return true;
}

/// On the script's thread.
void RunScene::on_runner_event(const JsRunnerEvent* event, void* context) {
    daxo_check(event && context);
    auto* scene = static_cast<RunScene*>(context);
    if (event->type == JsRunnerEventTypeScriptStarted) {
        scene->app.send(CustomEventScriptStarted);
    } else if (event->error == JsRunnerErrorNone) {
        scene->app.send(CustomEventScriptFinished);
    } else {
        DAXO_LOG_E(kTag, "Error running JS app: %s", js_runner_get_error_message(event->error));
        scene->app.send(uint32_t{CustomEventScriptErrorBase} + event->error);
    }
}

/// On the script's thread.
void RunScene::on_console(JsRunnerConsoleSeverity severity, const char* text, size_t length,
                          JsRunnerConsoleSeparator, void* context) {
    daxo_check(context);
    const auto* scene = static_cast<const RunScene*>(context);
    if (severity >= std::size(kConsoleLevels) || !scene->js_app_id) return;
    daxo_log_print_format(kConsoleLevels[severity], scene->js_app_id, "%.*s",
                          static_cast<int>(length), text);
}

/// On the GUI thread: a long Back leaves the app, even while the script listens to the keys.
bool RunScene::on_system_input(const InputEvent* event, void* context) {
    daxo_check(event && context);
    if (event->key != InputKeyBack || event->type != InputTypeLong) return false;
    static_cast<RunScene*>(context)->app.send(CustomEventLongBackPressed);
    return true;
}

}  // namespace

constinit const Scene run_scene = scene_class<RunScene, Launcher>();

}  // namespace js_app_launcher
