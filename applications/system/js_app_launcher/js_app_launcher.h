/// Which script app runs, and where its files lie. Any thread.
#pragma once

#include <cstdint>

struct DaxoString;

enum JsAppLauncherStatus : uint8_t {
    JsAppLauncherStatusOk,
    JsAppLauncherStatusTimeout,
    JsAppLauncherStatusNotRunning,
    JsAppLauncherStatusInvalidAppId,
    JsAppLauncherStatusAborted,
    JsAppLauncherStatusLowPriority,
    JsAppLauncherStatusError,
};

/// This firmware cannot start a script app, so the answer is always NotRunning.
JsAppLauncherStatus js_app_launcher_get_running_app_id(DaxoString* app_id);

/// An app sees its data folder as "/ext/data", and nothing else: false for any other path. The
/// caller has ruled out "..".
bool js_app_launcher_translate_path(const char* app_id, DaxoString* fs_path,
                                    const char* virtual_path);

/// Makes the app's data folder.
bool js_app_launcher_ensure_app_directories(const char* app_id);
