/// Installs script apps in two steps. A stage unpacks the uploaded archive into a staging folder,
/// checks the package in it and hands out an install key; an install with that key moves the
/// package into place, in place of an installed app of the same id.
///
/// Calls wait for the service's thread without limit. The staged key lives only in memory.
#pragma once

#include <cstdint>

#include "lib/js_app/js_app.h"

struct JsAppInstaller;

inline constexpr char RECORD_JS_APP_INSTALLER[] = "js_app_installer";

/// Where the archive to stage is put before `js_app_installer_stage`.
inline constexpr char kJsAppInstallerPackagePath[] = "/ext/apps_data/js_app_installer/app.tgz";
inline constexpr char kJsAppInstallerStagingPath[] = "/ext/apps_data/js_app_installer/staging";

enum JsAppInstallerError : uint8_t {
    JsAppInstallerErrorNone,
    JsAppInstallerErrorUnpack,
    JsAppInstallerErrorManifest,
    JsAppInstallerErrorApiVersion,
    JsAppInstallerErrorInstall,
    JsAppInstallerErrorMax,
};

struct JsAppInstallerStageResult {
    JsAppInstallerError error;
    uint32_t install_key;  ///< 0 unless the error is None.
    JsApp* staged_app;     ///< The caller's, or null.
    JsApp* installed_app;  ///< The caller's: the installed app with the same id, or null.
};

/// Unpacks `kJsAppInstallerPackagePath`, replacing whatever was staged. A failed stage leaves the
/// staging folder empty.
JsAppInstallerStageResult js_app_installer_stage(JsAppInstaller* installer);

/// Installs what the key names. A wrong key, or 0, gives Install and leaves the staged package; any
/// other outcome forgets it. A target folder that holds another app's package (the volume ignores
/// letter case, ids do not) is left alone and gives Install.
JsAppInstallerError js_app_installer_install(JsAppInstaller* installer, uint32_t install_key);
