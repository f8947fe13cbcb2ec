/// Script app packages: the manifest, loading and checking a package folder, and the registry of
/// the installed ones under "/ext/user_assets".
///
/// A package is a folder named after its id with "appmeta/manifest.json" (1 to 512 bytes) and
/// "scripts/main.js"; icons and "appmeta/settings.json" are optional. Every call here waits for the
/// storage service, on the calling thread. A null argument stops the system.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/js_app/app_id.h"
#include "lib/toolbox/semver.h"

struct DaxoString;
struct JsApp;
struct JsAppManifest;

inline constexpr char kJsAppUserAssetsFolder[] = "/ext/user_assets";
inline constexpr size_t kJsAppManifestMaxSize = 512;
/// Room for a folder's name as a directory read gives it.
inline constexpr uint16_t kJsAppNameMax = 256;

/// Texts are owned by the manifest, and valid while it lives.
struct JsAppManifestInfo {
    const char* id;
    const char* name;
    const char* description;
    const char* author;
    SemVer version;
    SemVer api_version;
    size_t heap_size;  ///< Bytes.
    bool is_debug;
};

/// A view whose texts are valid while the `JsApp` lives.
struct JsAppInfo {
    JsAppManifestInfo manifest;
    struct {
        const char* entry;
        struct {
            const char* front;
            const char* back;
        } icon;
    } path;
};

JsAppManifest* js_app_manifest_alloc();
void js_app_manifest_free(JsAppManifest* manifest);
/// Drops any document held first. False, with a log line that names the path, on any fault.
bool js_app_manifest_load_from_file(JsAppManifest* manifest, const char* path);
/// The manifest must hold no document yet.
bool js_app_manifest_parse_data(JsAppManifest* manifest, const char* data, size_t length);
bool js_app_manifest_get_info(const JsAppManifest* manifest, JsAppManifestInfo* info);

JsApp* js_app_alloc();
void js_app_free(JsApp* app);
/// Loads and checks the package in `dir_path`; the folder's name must be the manifest's id.
bool js_app_load_from_directory(JsApp* app, const char* dir_path);
/// False while no manifest is loaded.
bool js_app_get_info(const JsApp* app, JsAppInfo* info);

// The registry. Any thread; it has no state of its own.

using JsAppRegistryListCallback = void (*)(const JsAppInfo* info, void* context);

enum JsAppRegistryAppUninstallResult : uint8_t {
    JsAppRegistryAppUninstallResultOk,
    JsAppRegistryAppUninstallResultNotFound,
    JsAppRegistryAppUninstallResultStorageError,
};

/// Calls back for each valid package, in directory order; other folders are skipped silently.
void js_app_registry_list_apps(JsAppRegistryListCallback callback, void* context);

/// The package's folder, or null for an invalid id. The caller frees it.
DaxoString* js_app_registry_get_app_path(const char* app_id);

/// The loaded package, or null when the id is invalid or nothing valid is installed under it. The
/// caller frees it.
JsApp* js_app_registry_get_app(const char* app_id);

/// Removes the package's folder. The app's data stay.
JsAppRegistryAppUninstallResult js_app_registry_uninstall_app(const char* app_id);
