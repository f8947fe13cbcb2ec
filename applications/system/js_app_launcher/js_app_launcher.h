/// The launcher of installed script apps, and what other threads ask of it.
///
/// The app "js_app_launcher" is started by the desktop with the app's id as its argument, and "+"
/// after it to run the app at once; without it the Start/Setup menu shows. While it runs it is the
/// record "js_app_launcher". Calls here are for any thread. A null argument stops the system.
#pragma once

#include <cstdint>

struct DaxoString;

inline constexpr char RECORD_JS_APP_LAUNCHER[] = "js_app_launcher";

enum JsAppLauncherStatus : uint8_t {
    JsAppLauncherStatusOk,
    JsAppLauncherStatusTimeout,
    JsAppLauncherStatusNotRunning,
    JsAppLauncherStatusInvalidAppId,
    JsAppLauncherStatusAborted,
    JsAppLauncherStatusLowPriority,
    JsAppLauncherStatusError,
};

enum JsAppLauncherStartMode : uint8_t {
    JsAppLauncherStartModeShowMenu,
    JsAppLauncherStartModeResume,
    JsAppLauncherStartModeMax,
};

enum JsAppLauncherStopMode : uint8_t {
    JsAppLauncherStopModeNormal,
    JsAppLauncherStopModeForget,  ///< The apps menu forgets the app, too.
};

/// Asks the desktop to replace the running app by the launcher, and does not wait for it.
/// LowPriority while the running app's screen priority is 11 or more; Timeout when the desktop is
/// busy.
JsAppLauncherStatus js_app_launcher_start(const char* app_id, JsAppLauncherStartMode start_mode);

/// Ends the launcher, and with it the script. NotRunning without a launcher.
JsAppLauncherStatus js_app_launcher_stop(JsAppLauncherStopMode stop_mode);

/// The id of the app that the launcher holds; NotRunning, with the string empty, without a
/// launcher or when the app did not load. Waits at most 50 ms to reach the launcher.
JsAppLauncherStatus js_app_launcher_get_running_app_id(DaxoString* app_id);

/// An app sees its data folder as "/ext/data", and nothing else: false for any other path. The
/// caller has ruled out "..".
bool js_app_launcher_translate_path(const char* app_id, DaxoString* fs_path,
                                    const char* virtual_path);

/// Makes the app's data folder.
bool js_app_launcher_ensure_app_directories(const char* app_id);
