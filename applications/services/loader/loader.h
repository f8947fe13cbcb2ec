/// Runs at most one app at a time, in a thread of its own. Which one is the desktop's decision: to
/// change the app, call `desktop_replace_current_app`.
///
/// Calls wait for the loader's thread, so neither a subscriber of the channel nor an app's signal
/// handler may wait for a thread that makes them. A null argument stops the system unless allowed.
#pragma once

#include <cstddef>
#include <cstdint>

struct DaxoPubSub;
struct DaxoString;
struct Loader;

inline constexpr char RECORD_LOADER[] = "loader";

/// The screen priority with which every app starts.
inline constexpr size_t kLoaderDefaultPriority = 10;

enum LoaderStatus : uint8_t {
    LoaderStatusOk,
    LoaderStatusErrorAppStarted,  ///< An app runs, or the loader is locked.
    LoaderStatusErrorAppNotRunning,
    LoaderStatusErrorUnknownApp,
    LoaderStatusErrorNoSignalHandler,
};

enum LoaderEventType : uint8_t {
    LoaderEventTypeApplicationBeforeLoad,
    LoaderEventTypeApplicationLoadFailed,  ///< Never published: built-in apps always load.
    LoaderEventTypeApplicationStopped,
    LoaderEventTypePriorityChanged,  ///< Also at each start, and to 0 before each Stopped.
};

struct LoaderEvent {
    LoaderEventType type;
    size_t priority;  ///< 0 except in PriorityChanged.
};

/// Starts the app with this name or application id. Its entry function gets a copy of `args`, which
/// lives as long as the app, or null when that is null or empty. `error_message`, unless null, gets
/// the outcome in words.
LoaderStatus loader_start(Loader* loader, const char* name, const char* args,
                          DaxoString* error_message);

/// Sends the app `DaxoSignalExit`, and does not wait for it to end.
LoaderStatus loader_stop(Loader* loader);

/// Keeps any app from starting. False when one runs or the lock is taken.
bool loader_lock(Loader* loader);

/// Stops the system unless `loader_lock` has succeeded.
void loader_unlock(Loader* loader);

/// Whether a start would be refused: an app runs, or the lock is taken.
bool loader_is_locked(Loader* loader);

/// False, with `name` untouched, when no app runs.
bool loader_get_application_name(Loader* loader, DaxoString* name);

/// Calls the app's signal handler on the loader's thread and returns its answer; false without an
/// app or a handler. `arg` may be null.
bool loader_send_signal(Loader* loader, uint32_t signal, void* arg);

/// What a remote drawing's priority is weighed against. False, and nothing changes, unless the
/// calling thread has the running app's application id.
bool loader_set_priority(Loader* loader, size_t priority);

/// 0 when no app runs.
size_t loader_get_priority(Loader* loader);

/// Carries `LoaderEvent`, on the loader's thread. Does not wait.
DaxoPubSub* loader_get_pubsub(Loader* loader);
