#include "applications/services/loader/loader.h"

#include <cinttypes>
#include <cstring>
#include <span>
#include <string>

#include "lib/daxo/applications.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_memory.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"

namespace {

constexpr char kTag[] = "Loader";

const PellarnInternalApplication* find_app(std::string_view name) {
    const std::span<const PellarnInternalApplication> tables[] = {
        {PELLARN_SETTINGS_APPS, PELLARN_SETTINGS_APPS_COUNT},
        {PELLARN_SYSTEM_APPS, PELLARN_SYSTEM_APPS_COUNT},
        {PELLARN_DEBUG_APPS, PELLARN_DEBUG_APPS_COUNT},
        {PELLARN_APPS, PELLARN_APPS_COUNT},
    };
    for (const auto table : tables) {
        for (const PellarnInternalApplication& row : table) {
            if (name == row.name || name == row.appid) return &row;
        }
    }
    return nullptr;
}

/// A settings app takes a descriptor for its argument, which only the settings menu gives it.
bool takes_no_text(const PellarnInternalApplication& row) {
    const std::span<const PellarnInternalApplication> settings{PELLARN_SETTINGS_APPS,
                                                               PELLARN_SETTINGS_APPS_COUNT};
    return !settings.empty() && &row >= &settings.front() && &row <= &settings.back();
}

[[gnu::format(printf, 3, 4)]] LoaderStatus refuse(LoaderStatus status, DaxoString* error_message,
                                                  const char* format, ...) {
    if (!error_message) {
        DAXO_LOG_E(kTag, "Status [%d]", status);
        return status;
    }
    va_list args;
    va_start(args, format);
    daxo_string_vprintf(error_message, format, args);
    va_end(args);
    DAXO_LOG_E(kTag, "Status [%d]: %s", status, daxo_string_get_cstr(error_message));
    return status;
}

/// An app's thread, and what is held for as long as it lives.
class App : daxo::Pinned {
public:
    App(const PellarnInternalApplication& row, const char* args, daxo::Wakeup& ended)
        : row(row), args_(args ? args : ""), ended_(ended) {
        daxo_thread_set_appid(thread, row.appid);
        if (daxo_hal_memory_get_heap_track_mode() != DaxoHalMemoryHeapTrackModeNone) {
            daxo_thread_enable_heap_trace(thread);
        } else {
            daxo_thread_disable_heap_trace(thread);
        }
        daxo_thread_set_context(thread, args_.empty() ? nullptr : args_.data());
        daxo_thread_set_state_callback(thread, daxo::thunk<&App::on_state>);
        daxo_thread_set_state_context(thread, this);
        if (is_insomniac()) daxo_hal_power_insomnia_enter();
    }

    ~App() {
        if (is_insomniac()) daxo_hal_power_insomnia_exit();
    }

    const PellarnInternalApplication& row;
    const daxo::Owned<DaxoThread, daxo_thread_free> thread{
        daxo_thread_alloc_ex(row.name, row.stack_size, row.app, nullptr)};
    size_t priority = kLoaderDefaultPriority;

private:
    bool is_insomniac() const { return !(row.flags & PellarnInternalApplicationFlagInsomniaSafe); }

    // Stopped is reported by the thread that reclaims all others, which must not be kept waiting.
    void on_state(DaxoThread*, DaxoThreadState state) {
        if (state == DaxoThreadStateStopped) ended_.raise();
    }

    std::string args_;
    daxo::Wakeup& ended_;
};

}  // namespace

/// Apart from `requests` and the channel's handle, this belongs to the loader's thread.
struct Loader {
    LoaderStatus start(const char* name, const char* args, DaxoString* error_message);
    LoaderStatus stop();
    bool set_priority(const char* caller_appid, size_t priority);
    void on_app_ended();

    bool is_locked() const { return app || lock_taken; }
    bool signal(uint32_t number, void* arg) {
        return app && daxo_thread_signal(app->thread, number, arg);
    }

    daxo::EventLoop loop;
    daxo::Requests requests{loop, 1};
    daxo::Wakeup app_ended{loop, daxo::bind<&Loader::on_app_ended>(this)};
    daxo::Channel<LoaderEvent> events;
    std::optional<App> app;
    bool lock_taken = false;
};

LoaderStatus Loader::start(const char* name, const char* args, DaxoString* error_message) {
    if (app) {
        return refuse(LoaderStatusErrorAppStarted, error_message,
                      "Loader is locked, please close the \"%s\" first", app->row.name);
    }
    if (lock_taken) return refuse(LoaderStatusErrorAppStarted, error_message, "Loader is locked");

    const PellarnInternalApplication* row = find_app(name);
    if (!row) {
        return refuse(LoaderStatusErrorUnknownApp, error_message, "App not found \"%s\"", name);
    }

    DAXO_LOG_I(kTag, "Starting %s", row->name);
    events.publish({LoaderEventTypeApplicationBeforeLoad, 0});
    if (args && *args && takes_no_text(*row)) {
        DAXO_LOG_W(kTag, "%s takes no arguments, ignoring \"%s\"", row->name, args);
        args = nullptr;
    }
    app.emplace(*row, args, app_ended);
    events.publish({LoaderEventTypePriorityChanged, app->priority});
    daxo_thread_start(app->thread);

    if (error_message) daxo_string_set_str(error_message, "App started");
    return LoaderStatusOk;
}

LoaderStatus Loader::stop() {
    if (!app) return LoaderStatusErrorAppNotRunning;
    return signal(DaxoSignalExit, nullptr) ? LoaderStatusOk : LoaderStatusErrorNoSignalHandler;
}

bool Loader::set_priority(const char* caller_appid, size_t priority) {
    if (!app || strcmp(caller_appid, app->row.appid) != 0) return false;
    app->priority = priority;
    events.publish({LoaderEventTypePriorityChanged, priority});
    return true;
}

void Loader::on_app_ended() {
    daxo_check(app.has_value());
    DAXO_LOG_I(kTag, "App returned: %" PRIi32, daxo_thread_get_return_code(app->thread));
    app.reset();
    DAXO_LOG_I(kTag, "Application stopped. Free heap: %zu", memmgr_get_free_heap());
    events.publish({LoaderEventTypePriorityChanged, 0});
    events.publish({LoaderEventTypeApplicationStopped, 0});
}

LoaderStatus loader_start(Loader* loader, const char* name, const char* args,
                          DaxoString* error_message) {
    daxo_check(loader && name);
    return loader->requests.call([&] { return loader->start(name, args, error_message); });
}

LoaderStatus loader_stop(Loader* loader) {
    daxo_check(loader);
    return loader->requests.call([&] { return loader->stop(); });
}

bool loader_lock(Loader* loader) {
    daxo_check(loader);
    return loader->requests.call([&] {
        if (loader->is_locked()) return false;
        loader->lock_taken = true;
        return true;
    });
}

void loader_unlock(Loader* loader) {
    daxo_check(loader);
    loader->requests.call([&] {
        daxo_check(loader->lock_taken);
        loader->lock_taken = false;
    });
}

bool loader_is_locked(Loader* loader) {
    daxo_check(loader);
    return loader->requests.call([&] { return loader->is_locked(); });
}

bool loader_get_application_name(Loader* loader, DaxoString* name) {
    daxo_check(loader && name);
    return loader->requests.call([&] {
        if (loader->app) daxo_string_set_str(name, loader->app->row.name);
        return loader->app.has_value();
    });
}

bool loader_send_signal(Loader* loader, uint32_t signal, void* arg) {
    daxo_check(loader);
    return loader->requests.call([&] { return loader->signal(signal, arg); });
}

bool loader_set_priority(Loader* loader, size_t priority) {
    daxo_check(loader);
    const char* appid = daxo_thread_get_appid(daxo_thread_get_current_id());
    return loader->requests.call([&] { return loader->set_priority(appid, priority); });
}

size_t loader_get_priority(Loader* loader) {
    daxo_check(loader);
    return loader->requests.call([&] { return loader->app ? loader->app->priority : 0; });
}

DaxoPubSub* loader_get_pubsub(Loader* loader) {
    daxo_check(loader);
    return loader->events.handle();
}

int32_t loader_srv(void*) {
    auto* loader = new Loader;
    daxo_record_create(RECORD_LOADER, loader);
    if (PELLARN_AUTORUN_APP_NAME[0] != '\0') {
        DAXO_LOG_I(kTag, "Starting autorun app: %s", PELLARN_AUTORUN_APP_NAME);
        loader->start(PELLARN_AUTORUN_APP_NAME, nullptr, nullptr);
    }
    loader->loop.run();
    return 0;
}
