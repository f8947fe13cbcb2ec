/*
 * Loads script app packages from storage and lists, finds and uninstalls them by id. A manifest is
 * read into a JSON document, and the checked fields are gathered in an info structure whose
 * strings point into that document. A package adds the paths of its entry script and icons, and
 * counts as loaded only once each required part is found. The registry maps an id to a folder
 * below kJsAppUserAssetsFolder and goes through the same package load for each operation that
 * needs an app. Info handed out borrows its strings, so the app or manifest behind it has to
 * outlive their use.
 */
#include "lib/js_app/js_app.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/json.h"
#include "lib/toolbox/path.h"

namespace {

constexpr char kManifestTag[] = "JsAppManifest";
constexpr char kRegistryTag[] = "JsAppRegistry";

constexpr char kManifestFile[] = "appmeta/manifest.json";
constexpr char kEntryScript[] = "scripts/main.js";
constexpr char kFrontIcon[] = "appmeta/icon_front_8x8.png";
constexpr char kBackIcon[] = "appmeta/icon_back_11x11.png";
constexpr char kFallbackFrontIcon[] = "/ext/apps_assets/shared/images/unknown_app_front_8x8.image";
constexpr char kFallbackBackIcon[] = "/ext/apps_assets/shared/images/unknown_app_back_11x11.image";

constexpr uint32_t kFormatVersion = 1;
constexpr double kDefaultHeapKib = 128;
constexpr double kMaxHeapKib = 512;
constexpr size_t kBytesPerKib = 1024;

// The text belongs to the JSON tree and lives as long as it does. An absent member and one of
// another type both give null.
const char* string_member(const cJSON* root, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key);
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

bool fail_missing(const char* key) {
    DAXO_LOG_E(kManifestTag, "Missing or invalid value: %s", key);
    return false;
}

}  // namespace

// The strings in `info`, apart from the empty defaults, belong to `document`, so the two are reset
// together. A non-null document also marks a successful parse.
struct JsAppManifest {
    JsonDocument document;
    JsAppManifestInfo info{};

    bool parse(const char* data, size_t length);
    bool read_fields();
};

struct JsApp {
    daxo::Owned<JsAppManifest, js_app_manifest_free> manifest{js_app_manifest_alloc()};
    daxo::String front_icon_path;
    daxo::String back_icon_path;
    daxo::String entry_script_path;
    // Tells a complete load from one that stopped midway, when the paths and the manifest may
    // already be filled.
    bool is_loaded = false;
};

// The manifest

bool JsAppManifest::parse(const char* data, size_t length) {
    // A document still in place would own strings that `info` points to. The file loader resets it
    // first; a caller of js_app_manifest_parse_data has to bring a manifest that holds none. A
    // failed parse leaves none, so another try is possible.
    daxo_check(!document, "A manifest is parsed once");
    // Its own members are flat, but a manifest of a later format version is still read, so it may
    // carry others, as deep as any ordinary document.
    document = json_parse({data, length}, kJsonMaxDepth);
    if (document && cJSON_IsObject(document) && read_fields()) return true;
    // The fields may have been read in part, so `info` has to drop its pointers along with the
    // tree.
    document.reset();
    info = {};
    return false;
}

bool JsAppManifest::read_fields() {
    const cJSON* format = cJSON_GetObjectItemCaseSensitive(document, "format_version");
    if (!cJSON_IsNumber(format)) return fail_missing("format_version");
    // Another version number is only logged, and reading goes on; a missing or non-numeric one
    // ends it.
    if (format->valuedouble != kFormatVersion) {
        DAXO_LOG_W(kManifestTag, "Unknown format version: %lu",
                   static_cast<unsigned long>(format->valueint));
    }

    info.id = string_member(document, "id");
    if (!info.id) return fail_missing("id");
    if (!js_app_is_valid_id(info.id)) {
        DAXO_LOG_E(kManifestTag, "Invalid %s value: %s", "id", info.id);
        return false;
    }
    info.name = string_member(document, "name");
    if (!info.name) return fail_missing("name");
    const char* version = string_member(document, "version");
    if (!version || !semver_parse(&info.version, version)) return fail_missing("version");
    const char* api_version = string_member(document, "api_version");
    if (!api_version || !semver_parse(&info.api_version, api_version)) {
        return fail_missing("api_version");
    }

    // Description and author are optional and become empty strings, so users of the info never
    // meet null there.
    info.description = string_member(document, "description");
    if (!info.description) info.description = "";
    info.author = string_member(document, "author");
    if (!info.author) info.author = "";

    double heap_kib = kDefaultHeapKib;
    if (const cJSON* heap = cJSON_GetObjectItemCaseSensitive(document, "heap_size_kib")) {
        // Fractions are cut off, so 64.9 counts as 64 and gives 64 * 1024 = 65536 bytes. A value
        // that is not a number becomes 0 and fails the range test, while an absent member keeps
        // the default of 128.
        heap_kib = cJSON_IsNumber(heap) ? std::trunc(heap->valuedouble) : 0;
    }
    // Put as a negated range so that NaN fails as well. It has to precede the cast below, which is
    // undefined for a double that size_t cannot hold.
    if (!(heap_kib >= 1 && heap_kib <= kMaxHeapKib)) return fail_missing("heap_size_kib");
    info.heap_size = static_cast<size_t>(heap_kib) * kBytesPerKib;

    // Only a literal true turns this on; 1, "true" or no member at all leave it off.
    info.is_debug = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(document, "debug"));
    return true;
}

JsAppManifest* js_app_manifest_alloc() {
    return new JsAppManifest;
}

void js_app_manifest_free(JsAppManifest* manifest) {
    daxo_check(manifest);
    delete manifest;
}

bool js_app_manifest_load_from_file(JsAppManifest* manifest, const char* path) {
    daxo_check(manifest && path);
    // Dropping the old content first allows a manifest to be loaded again, and means that each
    // failure below leaves it without info.
    manifest->document.reset();
    manifest->info = {};

    const daxo::Record<Storage> storage{RECORD_STORAGE};
    FileInfo file_info{};
    if (storage_common_stat(storage, path, &file_info) != FSE_OK) {
        DAXO_LOG_W(kManifestTag, "File %s is not present", path);
        return false;
    }
    if (file_info_is_dir(&file_info)) {
        DAXO_LOG_E(kManifestTag, "File path %s is a directory", path);
        return false;
    }
    if (file_info.size == 0) {
        DAXO_LOG_E(kManifestTag, "File %s is empty", path);
        return false;
    }
    if (file_info.size > kJsAppManifestMaxSize) {
        DAXO_LOG_E(kManifestTag, "File %s is too big", path);
        return false;
    }

    // Declared after the storage record, so it is destroyed before the record is given back.
    const OwnedFile file{storage};
    if (!storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        DAXO_LOG_E(kManifestTag, "Failed to open file %s for reading", path);
        return false;
    }
    // The file may have changed since the look at it, so its size is taken again.
    const uint64_t size = storage_file_size(file);
    if (size == 0 || size > kJsAppManifestMaxSize) {
        DAXO_LOG_E(kManifestTag, "Failed to read file %s", path);
        return false;
    }
    // On the heap: the apps menu lists with a small stack.
    const std::unique_ptr<char[]> data{new char[size]};
    // A short read counts as a failure, so a truncated manifest never reaches the parser.
    if (storage_file_read(file, data.get(), size) != size) {
        DAXO_LOG_E(kManifestTag, "Failed to read file %s", path);
        return false;
    }
    if (manifest->parse(data.get(), size)) return true;
    DAXO_LOG_E(kManifestTag, "Failed to parse file %s", path);
    return false;
}

bool js_app_manifest_parse_data(JsAppManifest* manifest, const char* data, size_t length) {
    daxo_check(manifest && data);
    return manifest->parse(data, length);
}

bool js_app_manifest_get_info(const JsAppManifest* manifest, JsAppManifestInfo* info) {
    daxo_check(manifest && info);
    // The copy is shallow: its strings stay valid only until the manifest is loaded again or
    // freed.
    if (!manifest->document) return false;
    *info = manifest->info;
    return true;
}

// The package

JsApp* js_app_alloc() {
    return new JsApp;
}

void js_app_free(JsApp* app) {
    daxo_check(app);
    delete app;
}

bool js_app_load_from_directory(JsApp* app, const char* dir_path) {
    daxo_check(app && dir_path);
    // Cleared first, so a failed reload makes js_app_get_info return false even if an earlier load
    // had succeeded.
    app->is_loaded = false;

    daxo::String path;
    path_concat(dir_path, kManifestFile, path);
    if (!js_app_manifest_load_from_file(app->manifest, path.c_str())) return false;

    daxo::String folder_name;
    path_extract_basename(dir_path, folder_name);
    // The registry builds a path from the id alone, so the folder has to bear exactly that name,
    // case included. An app with id "clock" in a folder "clock2" would otherwise be listed but not
    // found by its id.
    if (std::strcmp(folder_name.c_str(), app->manifest->info.id) != 0) return false;

    const daxo::Record<Storage> storage{RECORD_STORAGE};
    path_concat(dir_path, kEntryScript, app->entry_script_path);
    // A missing entry script rejects the package, whereas a missing icon below is replaced by a
    // shared one.
    if (!storage_file_exists(storage, app->entry_script_path.c_str())) return false;

    path_concat(dir_path, kFrontIcon, app->front_icon_path);
    if (!storage_file_exists(storage, app->front_icon_path.c_str())) {
        daxo_string_set_str(app->front_icon_path, kFallbackFrontIcon);
    }
    path_concat(dir_path, kBackIcon, app->back_icon_path);
    if (!storage_file_exists(storage, app->back_icon_path.c_str())) {
        daxo_string_set_str(app->back_icon_path, kFallbackBackIcon);
    }
    app->is_loaded = true;
    return true;
}

bool js_app_get_info(const JsApp* app, JsAppInfo* info) {
    daxo_check(app && info);
    if (!app->is_loaded || !js_app_manifest_get_info(app->manifest, &info->manifest)) return false;
    // These pointers lead into the app's own strings and end with its next load or its release.
    info->path.entry = app->entry_script_path.c_str();
    info->path.icon.front = app->front_icon_path.c_str();
    info->path.icon.back = app->back_icon_path.c_str();
    return true;
}

// The registry

void js_app_registry_list_apps(JsAppRegistryListCallback callback, void* context) {
    daxo_check(callback);
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile dir{storage};
    if (!storage_dir_open(dir, kJsAppUserAssetsFolder)) {
        storage_dir_close(dir);
        return;
    }
    FileInfo file_info;
    const std::unique_ptr<char[]> name{new char[kJsAppNameMax]};
    daxo::String path;
    while (storage_dir_read(dir, &file_info, name.get(), kJsAppNameMax)) {
        // Loose files are passed over, and a folder that does not load as a package is left out
        // without ending the listing.
        if (!file_info_is_dir(&file_info)) continue;
        path_concat(kJsAppUserAssetsFolder, name.get(), path);
        const daxo::Owned<JsApp, js_app_free> app{js_app_alloc()};
        JsAppInfo info;
        if (js_app_load_from_directory(app, path.c_str()) && js_app_get_info(app, &info)) {
            // The app is freed at the end of this round, so the callback has to copy whatever it
            // wants to keep.
            callback(&info, context);
        }
    }
    storage_dir_close(dir);
}

DaxoString* js_app_registry_get_app_path(const char* app_id) {
    // The id check also admits no slash and no leading dot, so the path names a direct child of
    // the assets folder. Whether that folder exists is not looked at. The caller owns the returned
    // string.
    if (!js_app_is_valid_id(app_id)) return nullptr;
    DaxoString* path = daxo_string_alloc();
    path_concat(kJsAppUserAssetsFolder, app_id, path);
    return path;
}

JsApp* js_app_registry_get_app(const char* app_id) {
    daxo_check(app_id);
    const daxo::String path{js_app_registry_get_app_path(app_id)};
    if (!path) return nullptr;
    daxo::Owned<JsApp, js_app_free> app{js_app_alloc()};
    // On failure the owner frees the half-loaded app; on success release() passes it to the
    // caller, who frees it with js_app_free.
    if (!js_app_load_from_directory(app, path.c_str())) return nullptr;
    return app.release();
}

JsAppRegistryAppUninstallResult js_app_registry_uninstall_app(const char* app_id) {
    daxo_check(app_id);
    // The app is loaded only to prove that the folder holds a valid package. A folder with a
    // broken manifest or no entry script therefore gives NotFound and stays on storage.
    const daxo::Owned<JsApp, js_app_free> app{js_app_registry_get_app(app_id)};
    if (!app) return JsAppRegistryAppUninstallResultNotFound;
    // Cannot be null here, as the lookup above has already accepted the same id.
    const daxo::String path{js_app_registry_get_app_path(app_id)};
    if (storage_simply_remove_recursive(daxo::Record<Storage>{RECORD_STORAGE}, path.c_str())) {
        return JsAppRegistryAppUninstallResultOk;
    }
    DAXO_LOG_E(kRegistryTag, "Cannot delete directory %s", path.c_str());
    return JsAppRegistryAppUninstallResultStorageError;
}
