#include "applications/services/js_runner/engine.h"

#include <quickjs_port.h>

#include <cstring>

#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/js_util.h"
#include "applications/services/storage/storage.h"
#include "applications/services/time/time.h"
#include "lib/daxo/channel.h"
#include "lib/toolbox/path.h"
#include "ports/cpu.h"
#include "targets/k21/daxo_hal/daxo_hal_cpu.h"

namespace {

constexpr char kTag[] = "JSGlue";

/// Script files and module sources are read whole.
constexpr size_t kMaxSourceSize = 256000;

/// Compiling and running recurse in C. This much below where the runtime is made allows some 60
/// calls or 50 nested parentheses on the chip, and leaves room for the host calls.
constexpr size_t kEngineStackLimit = 26 * 1024;

JsRunnerApp* app_of(JSMallocState* state) {
    return static_cast<JsRunnerApp*>(state->opaque);
}

void* arena_malloc(JSMallocState* state, size_t size) {
    return app_of(state)->arena.allocate(size);
}

void arena_free(JSMallocState* state, void* pointer) {
    app_of(state)->arena.release(pointer);
}

void* arena_realloc(JSMallocState* state, void* pointer, size_t size) {
    return app_of(state)->arena.reallocate(pointer, size);
}

// The engine needs no context to ask, so this one reads the app of the calling thread.
size_t arena_usable_size(const void* pointer) {
    return js_runner_current_app()->arena.usable_size(pointer);
}

constexpr JSMallocFunctions kArenaFunctions{arena_malloc, arena_free, arena_realloc,
                                            arena_usable_size};

int halt_handler(JSRuntime*, void* opaque) {
    return js_engine_halt_requested(static_cast<JsRunnerApp*>(opaque));
}

/// Joins the importing module's folder and the specifier. Leading ".." steps stay, so that a
/// specifier may climb above the entry's folder.
char* normalize_module_name(JSContext* context, const char* base, const char* name, void*) {
    const char* slash = strrchr(base, '/');
    const size_t folder_length = slash ? static_cast<size_t>(slash - base) + 1 : 0;
    const daxo::String joined{daxo_string_alloc()};
    daxo_string_set_strn(joined, base, folder_length);
    daxo_string_cat_str(joined, name);
    const daxo::String normalized;
    path_normalize(joined.c_str(), normalized, true);
    return js_strdup(context, normalized.c_str());
}

/// The source of `name` below the running file's folder, with a terminator, in the arena; null
/// with the failure logged.
char* read_source(JSContext* context, const char* name, size_t* out_size) {
    daxo::String root;
    if (!js_runner_get_root_path(root)) return nullptr;

    daxo::String trimmed{name};
    path_cleanup(trimmed);
    std::string_view rest = trimmed.view();
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    daxo_string_cat_str(root, "/");
    const daxo::String part{daxo_string_alloc()};
    daxo_string_set_strn(part, rest.data(), rest.size());
    daxo_string_cat(root, part);
    const daxo::String path;
    path_normalize(root.c_str(), path, false);

    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile file{storage};
    if (!storage_file_open(file, path.c_str(), FSAM_READ, FSOM_OPEN_EXISTING)) {
        DAXO_LOG_E(kTag, "Cannot open file %s", path.c_str());
        return nullptr;
    }
    const uint64_t size = storage_file_size(file);
    if (size == 0) {
        DAXO_LOG_E(kTag, "File is empty %s", path.c_str());
        return nullptr;
    }
    if (size > kMaxSourceSize) {
        DAXO_LOG_E(kTag, "File is too large %s", path.c_str());
        return nullptr;
    }
    auto* buffer = static_cast<char*>(js_malloc(context, size + 1));
    if (!buffer) return nullptr;
    if (storage_file_read(file, buffer, size) != size) {
        DAXO_LOG_E(kTag, "Error reading file %s", path.c_str());
        js_free(context, buffer);
        return nullptr;
    }
    buffer[size] = '\0';
    *out_size = size;
    return buffer;
}

JSModuleDef* load_module(JSContext* context, const char* name, void*) {
    size_t size = 0;
    char* source = read_source(context, name, &size);
    if (!source) {
        JS_ThrowReferenceError(context, "could not load module '%s'", name);
        return nullptr;
    }
    const JSValue compiled =
        JS_Eval(context, source, size, name, JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
    js_free(context, source);
    if (JS_IsException(compiled)) return nullptr;
    auto* module = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(compiled));
    JS_FreeValue(context, compiled);
    return module;
}

}  // namespace

bool js_engine_halt_requested(JsRunnerApp* app) {
    // Where the simulated device charges no computation, a read of the clock is where its time
    // passes and interrupts are taken, so that the thread that asks for the end gets to run.
    (void)daxo_hal_cpu_get_cycle_count();
    return app->should_terminate.load() || app->out_of_memory.load();
}

size_t js_engine_arena_size(size_t heap_size) {
    return kCpuDataScale(heap_size + kJsContextAllowance);
}

bool js_engine_create(JsRunnerApp* app) {
    JSRuntime* runtime = JS_NewRuntime2(&kArenaFunctions, app);
    if (!runtime) return false;
    JS_SetMaxStackSize(runtime, kCpuStackScale(kEngineStackLimit));
    JS_SetStripInfo(runtime, JS_STRIP_SOURCE);
    JS_SetInterruptHandler(runtime, halt_handler, app);
    JS_SetHostPromiseRejectionTracker(
        runtime,
        [](JSContext* context, JSValueConst promise, JSValueConst reason, JS_BOOL is_handled,
           void* opaque) {
            js_runner_track_rejection(context, promise, reason, is_handled, opaque);
        },
        app);
    JS_SetModuleLoaderFunc(runtime, normalize_module_name, load_module, nullptr);
    JSContext* context = JS_NewContext(runtime);
    if (!context) {
        JS_FreeRuntime(runtime);
        return false;
    }
    JS_SetContextOpaque(context, app);
    app->runtime = runtime;
    app->context = context;
    return true;
}

void js_engine_destroy(JsRunnerApp* app) {
    js_runner_app_forget_unhandled(app);
    for (auto& [name, constructor] : app->originals) JS_FreeValue(app->context, constructor);
    app->originals.clear();
    JS_FreeValue(app->context, std::exchange(app->evaluation, JS_UNDEFINED));
    JS_FreeContext(std::exchange(app->context, nullptr));
    JS_FreeRuntime(std::exchange(app->runtime, nullptr));
}

void js_runner_handle_fatal_error(JsRunnerFatal fatal) {
    {
        const daxo::Record<JsRunner> runner{RECORD_JS_RUNNER};
        daxo::publish(js_runner_get_fatal_pubsub(runner), fatal);
    }
    // The engine's state is lost. The thread stays, and with it the one app thread allowed.
    for (;;) daxo_thread_suspend(daxo_thread_get_current_id());
}

extern "C" {

double js_port_current_time() {
    return static_cast<double>(time_get_timestamp_ms());
}

int32_t js_port_local_tza(double unix_ms) {
    TimeSettings settings;
    time_get_settings(daxo::Record<Time>{RECORD_TIME}, &settings);
    const DateTime moment = datetime_timestamp_to_datetime(static_cast<time_t>(unix_ms / 1000));
    utz_offset_t offset;
    utz_get_current_offset(&settings.timezone, &moment, &offset);
    return utz_offset_to_minutes(offset) * 60000;
}

void js_port_assert_failed(const char* expression, const char* file, int line) {
    DAXO_LOG_E(kTag, "Engine fatal error %d: %s (%s:%d)", JsRunnerFatalGeneric, expression, file,
               line);
    js_runner_handle_fatal_error(JsRunnerFatalGeneric);
}
}
