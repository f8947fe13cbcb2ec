#include <mongoose.h>

#include <cstdlib>
#include <string>

#include "applications/services/js_app_installer/js_app_installer.h"
#include "applications/services/storage/storage.h"
#include "applications/services/web_server/connection_context.h"
#include "applications/services/web_server/http_api/modules.h"
#include "applications/services/web_server/web_server.h"
#include "applications/system/js_app_launcher/js_app_launcher.h"
#include "lib/daxo/daxo.h"
#include "lib/js_app/settings_storage.h"
#include "lib/storage_utils/temp_file.h"
#include "lib/toolbox/json.h"

namespace {

constexpr char kTag[] = "HttpApiApps";
constexpr size_t kMaxPackageSize = 104857600;
constexpr daxo::Milliseconds kDataTimeout = 5000ms;
constexpr size_t kInstallKeyLength = 10;
constexpr size_t kAppIdLength = 33;

struct InstallerErrorRow {
    const char* text;
    const char* code;
};

constexpr InstallerErrorRow kInstallerErrors[JsAppInstallerErrorMax] = {
    {"OK", "ok"},
    {"Cannot unpack", "unpack_error"},
    {"Wrong app manifest", "manifest_error"},
    {"API version mismatch", "api_mismatch"},
    {"Installation failed", "installation_failed"},
};

using OwnedApp = daxo::Owned<JsApp, js_app_free>;

cJSON* serialize_app_info(const JsAppInfo& info) {
    cJSON* object = cJSON_CreateObject();
    const auto version = [](const SemVer& v) {
        char text[40];
        snprintf(text, sizeof(text), "%lu.%lu.%lu", static_cast<unsigned long>(v.major),
                 static_cast<unsigned long>(v.minor), static_cast<unsigned long>(v.patch));
        return std::string{text};
    };
    cJSON_AddStringToObject(object, "id", info.manifest.id);
    cJSON_AddStringToObject(object, "name", info.manifest.name);
    cJSON_AddStringToObject(object, "version", version(info.manifest.version).c_str());
    cJSON_AddStringToObject(object, "api_version", version(info.manifest.api_version).c_str());
    cJSON_AddStringToObject(object, "author", info.manifest.author);
    cJSON_AddStringToObject(object, "description", info.manifest.description);
    cJSON_AddBoolToObject(object, "is_debug", info.manifest.is_debug);
    cJSON_AddStringToObject(object, "icon_path", info.path.icon.front);
    return object;
}

void reply_document(mg_connection* conn, int status, const cJSON* document, HttpAfter after) {
    const JsonText text{cJSON_PrintUnformatted(document)};
    http_reply_json(conn, status, text.get(), after);
}

void add_app_info(cJSON* object, const char* key, JsApp* app) {
    JsAppInfo info;
    daxo_check(js_app_get_info(app, &info), "A staged app has its info");
    cJSON_AddItemToObject(object, key, serialize_app_info(info));
}

// Package upload

/// One package streaming in. Only one at a time: the file and the thread's priority are shared.
class PackageUpload : public ConnectionContext {
public:
    PackageUpload(size_t total_size) : total_file_size_(total_size) { is_active_ = true; }

    ~PackageUpload() override {
        DAXO_LOG_D(kTag, "on_close");
        if (is_priority_lowered_) daxo_thread_set_current_priority(original_thread_priority_);
        if (update_file_) temp_file_remove(update_file_);
        is_active_ = false;
    }

    static bool is_active() { return is_active_; }

    bool start() {
        DAXO_LOG_I(kTag, "on_headers: Expecting file of size: %zu bytes", total_file_size_);
        original_thread_priority_ = daxo_thread_get_current_priority();
        daxo_thread_set_current_priority(DaxoThreadPriorityLow);
        is_priority_lowered_ = true;
        if (!temp_file_create(update_file_, kJsAppInstallerPackagePath)) {
            DAXO_LOG_E(kTag, "on_headers: Failed to initialize file saver for: %s",
                       kJsAppInstallerPackagePath);
            return false;
        }
        is_file_open_ = true;
        DAXO_LOG_I(kTag, "on_headers: Initialized file saver for: %s", kJsAppInstallerPackagePath);
        set_timeout(kDataTimeout);
        return true;
    }

private:
    void on_data(mg_connection* conn, std::span<const uint8_t> data) override {
        if (!is_file_open_) {
            DAXO_LOG_E(kTag, "on_data: Context or file saver invalid/closed. Draining.");
            return http_reply_error(conn, 409, "Update context invalid", HttpAfter::Close);
        }
        set_timeout(kDataTimeout);
        DAXO_LOG_T(kTag, "on_data: Received %zu bytes. Total received: %zu / %zu", data.size(),
                   received_file_size_ + data.size(), total_file_size_);
        if (data.size() > total_file_size_ - received_file_size_) {
            DAXO_LOG_E(kTag,
                       "on_data: Received more data than expected. Expected %zu, got %zu more.",
                       total_file_size_, received_file_size_ + data.size() - total_file_size_);
            return http_reply_error(conn, 413, "Payload Too Large", HttpAfter::Close);
        }
        if (!data.empty() && !temp_file_write(update_file_, data.data(), data.size())) {
            DAXO_LOG_E(kTag, "on_data: Failed to write data to temp TAR file. Wrote %zu bytes.",
                       received_file_size_);
            return http_reply_error(conn, 508, "Failed to save update package (write error).",
                                    HttpAfter::Close);
        }
        received_file_size_ += data.size();
        if (received_file_size_ < total_file_size_) return;

        DAXO_LOG_I(kTag, "on_data: All data received (%zu bytes)", received_file_size_);
        update_file_.reset();
        is_file_open_ = false;
        handle_completed_upload(conn);
        storage_simply_remove(storage_, kJsAppInstallerPackagePath);
    }

    void on_timeout(mg_connection* conn) override {
        DAXO_LOG_E(kTag, "Connection data timeout (%lu)", conn->id);
        http_reply_error(conn, 408, "Upload timeout", HttpAfter::Close);
    }

    void handle_completed_upload(mg_connection* conn) {
        DAXO_LOG_I(kTag, "upload completed");
        const JsAppInstallerStageResult result =
            js_app_installer_stage(daxo::Record<JsAppInstaller>{RECORD_JS_APP_INSTALLER});
        const OwnedApp staged{result.staged_app};
        const OwnedApp installed{result.installed_app};
        const JsonDocument reply{cJSON_CreateObject()};
        int status = 200;
        if (result.error != JsAppInstallerErrorNone) {
            daxo_check(result.error < JsAppInstallerErrorMax);
            cJSON_AddStringToObject(reply, "error", kInstallerErrors[result.error].text);
            cJSON_AddStringToObject(reply, "error_code", kInstallerErrors[result.error].code);
            status = 400;
        } else {
            cJSON_AddStringToObject(reply, "result", "OK");
            cJSON_AddNumberToObject(reply, "install_key", result.install_key);
            add_app_info(reply, "staged", staged);
            if (installed) add_app_info(reply, "installed", installed);
        }
        reply_document(conn, status, reply, HttpAfter::Close);
    }

    static inline bool is_active_ = false;

    daxo::Record<Storage> storage_{RECORD_STORAGE};
    daxo::Owned<TempFile, temp_file_free> update_file_{temp_file_alloc(storage_)};
    DaxoThreadPriority original_thread_priority_{};
    bool is_priority_lowered_ = false;
    bool is_file_open_ = false;
    size_t total_file_size_;
    size_t received_file_size_ = 0;
};

bool api_apps_stage_hdr_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    if (request.method == HttpMethodOptions) return false;
    const size_t length = request.msg->body.len;
    if (length == 0) {
        DAXO_LOG_W(kTag, "on_headers: Content-Length is 0 or missing/invalid. No file to upload?");
        http_reply_bad_request(request.conn, HttpAfter::Close);
        return true;
    }
    if (length > kMaxPackageSize) {
        DAXO_LOG_E(kTag, "on_headers: File size %zu exceeds max %u.", length,
                   static_cast<unsigned>(kMaxPackageSize));
        http_reply_error(request.conn, 413, "Payload Too Large", HttpAfter::Close);
        return true;
    }
    // A second upload would share the file, and restore the priority that the first had lowered.
    if (PackageUpload::is_active()) {
        DAXO_LOG_E(kTag, "on_headers: Failed to initialize file saver for: %s",
                   kJsAppInstallerPackagePath);
        http_reply_error(request.conn, 508, "Failed to save update package (file init error).",
                         HttpAfter::Close);
        return true;
    }
    if (!http_attach<PackageUpload>(request, length).start()) {
        http_reply_error(request.conn, 508, "Failed to save update package (file init error).",
                         HttpAfter::Close);
    }
    return true;
}

bool api_apps_stage_request_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    if (request.method == HttpMethodOptions) {
        http_reply_cors_preflight(request.conn, HttpMethodPost);
    } else {
        http_reply_bad_request(request.conn);
    }
    return true;
}

// The other endpoints

bool api_apps_install_request_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const auto key = request.query("install_key", kInstallKeyLength);
    uint32_t install_key = 0;
    bool is_valid = key && !key->empty();
    if (is_valid) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(key->c_str(), &end, 10);
        is_valid = *end == '\0' && value <= UINT32_MAX && (*key)[0] >= '0' && (*key)[0] <= '9';
        if (*end != '\0') DAXO_LOG_E(kTag, "Invalid install_key: '%s'", key->c_str());
        install_key = static_cast<uint32_t>(value);
    }
    if (is_valid && js_app_installer_install(daxo::Record<JsAppInstaller>{RECORD_JS_APP_INSTALLER},
                                             install_key) == JsAppInstallerErrorNone) {
        http_reply_jsonf(request.conn, "{\"result\":\"OK\"}\n");
    } else {
        http_reply_bad_request(request.conn);
    }
    return true;
}

bool api_apps_launch_request_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const auto app_id = request.query("app_id", kAppIdLength);
    if (!app_id || !js_app_is_valid_id(app_id->c_str())) {
        http_reply_bad_request(request.conn);
        return true;
    }
    const OwnedApp app{js_app_registry_get_app(app_id->c_str())};
    JsAppInfo info;
    if (!app) {
        http_reply_error(request.conn, 404, "Not Found");
    } else if (!js_app_get_info(app, &info)) {
        http_reply_error(request.conn, 503, "Failed to get application info");
    } else if (!web_server_is_api_version_compatible(&info.manifest.api_version)) {
        http_reply_error(request.conn, 409, "API version mismatch, please update firmware");
    } else {
        const JsAppLauncherStatus status =
            js_app_launcher_start(app_id->c_str(), JsAppLauncherStartModeResume);
        if (status == JsAppLauncherStatusOk) {
            http_reply_ok(request.conn);
        } else if (status == JsAppLauncherStatusLowPriority) {
            http_reply_error(request.conn, 409, "not started due to low priority");
        } else {
            http_reply_error(request.conn, 503, "failed to launch application");
        }
    }
    return true;
}

bool api_apps_quit_request_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const JsAppLauncherStatus status = js_app_launcher_stop(JsAppLauncherStopModeForget);
    if (status == JsAppLauncherStatusOk) {
        http_reply_ok(request.conn);
    } else if (status == JsAppLauncherStatusNotRunning) {
        http_reply_error(request.conn, 409, "application is not running");
    } else {
        http_reply_error(request.conn, 503, "failed to quit from application");
    }
    return true;
}

bool api_apps_list_request_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const JsonDocument document{cJSON_CreateObject()};
    cJSON* apps = cJSON_AddArrayToObject(document, "apps");
    js_app_registry_list_apps(
        [](const JsAppInfo* info, void* list) {
            cJSON_AddItemToArray(static_cast<cJSON*>(list), serialize_app_info(*info));
        },
        apps);
    reply_document(request.conn, 200, document, HttpAfter::Close);
    return true;
}

/// False when the app may be running and could not be stopped.
bool api_apps_stop_running_app(const char* app_id) {
    daxo::String running;
    const JsAppLauncherStatus status = js_app_launcher_get_running_app_id(running);
    if (status == JsAppLauncherStatusNotRunning) return true;
    if (status != JsAppLauncherStatusOk) return false;
    if (std::string_view{running.c_str()} != app_id) return true;
    return js_app_launcher_stop(JsAppLauncherStopModeForget) == JsAppLauncherStatusOk;
}

bool api_apps_delete_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    if (request.method != HttpMethodDelete) {
        http_reply_other_method(request, HttpMethodDelete);
        return true;
    }
    const auto app_id = request.query("app_id", kAppIdLength);
    if (!app_id || app_id->empty()) {
        http_reply_bad_request(request.conn);
        return true;
    }
    if (!api_apps_stop_running_app(app_id->c_str())) {
        http_reply_error(request.conn, 503,
                         "Failed to quit from application before uninstalling, try again");
        return true;
    }
    switch (js_app_registry_uninstall_app(app_id->c_str())) {
    case JsAppRegistryAppUninstallResultOk: http_reply_ok(request.conn); break;
    case JsAppRegistryAppUninstallResultNotFound:
        http_reply_error(request.conn, 404, "Not Found");
        break;
    case JsAppRegistryAppUninstallResultStorageError:
        http_reply_error(request.conn, 508, "Filesystem error");
        break;
    }
    return true;
}

void serve_settings(const HttpRequest& request, const char* app_id, JsAppSettingsStorage* storage) {
    if (request.method == HttpMethodGet) {
        DAXO_LOG_D(kTag, "Loading \"%s\" application settings", app_id);
        if (!js_app_settings_storage_load(storage)) {
            return http_reply_error(request.conn, 508, "Failed to load settings");
        }
        daxo::String document;
        if (!js_app_settings_storage_export(storage, document)) {
            return http_reply_error(request.conn, 503, "Failed to build settings document");
        }
        daxo_string_cat_str(document, "\n");
        return http_reply_json(request.conn, 200, document.view());
    }
    if (request.method == HttpMethodPut) {
        DAXO_LOG_I(kTag, "Saving \"%s\" application settings", app_id);
        const std::string_view body = request.body();
        if (!js_app_settings_storage_import(storage, body.data(), body.size())) {
            return http_reply_bad_request(request.conn);
        }
        if (!js_app_settings_storage_save(storage)) {
            return http_reply_error(request.conn, 508, "Failed to save settings");
        }
        return http_reply_ok(request.conn);
    }
    DAXO_LOG_I(kTag, "Resetting \"%s\" application settings", app_id);
    if (!js_app_settings_storage_reset(storage)) {
        return http_reply_error(request.conn, 508, "Failed to reset settings");
    }
    http_reply_ok(request.conn);
}

bool api_apps_settings_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const auto app_id = request.query("app_id", kAppIdLength - 1);
    if (!app_id || !js_app_is_valid_id(app_id->c_str())) {
        http_reply_bad_request(request.conn);
        return true;
    }
    if (!OwnedApp{js_app_registry_get_app(app_id->c_str())}) {
        http_reply_error(request.conn, 404, "Not Found");
        return true;
    }
    if (http_api_is_request_from_js(request.conn)) {
        daxo::String running;
        if (js_app_launcher_get_running_app_id(running) != JsAppLauncherStatusOk ||
            std::string_view{running.c_str()} != *app_id) {
            http_reply_error(request.conn, 403, "Forbidden");
            return true;
        }
    }
    JsAppSettingsStorageStatus status;
    const daxo::Owned<JsAppSettingsStorage, js_app_settings_storage_free> storage{
        js_app_settings_storage_alloc(app_id->c_str(), &status)};
    switch (status) {
    case JsAppSettingsStorageStatusOk: serve_settings(request, app_id->c_str(), storage); break;
    case JsAppSettingsStorageStatusSchemaMissing:
        http_reply_error(request.conn, 404, "Application has no settings schema");
        break;
    case JsAppSettingsStorageStatusSchemaInvalid:
        http_reply_error(request.conn, 503, "Application settings schema is invalid");
        break;
    default: http_reply_error(request.conn, 508, "Failed to read settings schema"); break;
    }
    return true;
}

constexpr HttpHandler api_apps_handlers[] = {
    {"", HttpMethodAny, api_apps_delete_callback},
    {"stage", HttpMethodPost, api_apps_stage_request_callback, api_apps_stage_hdr_callback},
    {"install", HttpMethodPost, api_apps_install_request_callback},
    {"launch", HttpMethodPost, api_apps_launch_request_callback},
    {"quit", HttpMethodPost, api_apps_quit_request_callback},
    {"list", HttpMethodGet, api_apps_list_request_callback},
    {"settings", HttpMethodGet | HttpMethodPut | HttpMethodDelete, api_apps_settings_callback},
};

}  // namespace

bool http_api_apps_callback(HttpRequest& request) {
    return http_handle_request(request, api_apps_handlers);
}

bool http_api_apps_hdr_callback(HttpRequest& request) {
    return http_handle_headers(request, api_apps_handlers);
}
