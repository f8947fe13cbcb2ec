// /api/update: checks, the state of the updater, installs and the automatic-update window.

#include "applications/services/web_server/http_api/update.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "applications/services/web_server/http_api/modules.h"
#include "applications/system/updater/updater.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "HttpApiUpdate";
constexpr size_t kVersionMaxLength = 63;
constexpr int kMinutesPerHour = 60;

template <typename T, size_t N>
const char* name_of(const char* const (&names)[N], T value) {
    return static_cast<size_t>(value) < N ? names[value] : "unknown";
}

daxo::String available_version(Updater* updater) {
    daxo::String version;
    UpdateCheckInfo info{.version = version};
    updater_get_check_info(updater, &info);
    return version;
}

bool is_available(Updater* updater) {
    return daxo::read_state<UpdaterCheckState>(updater_get_check_state(updater)).result ==
           UpdaterCheckResultAvailable;
}

void reply_indented(mg_connection* conn, cJSON* object) {
    const JsonText text{cJSON_Print(object)};
    http_reply_json(conn, 200, std::string{text.get()} + "\n");
}

void reply_install_error(mg_connection* conn, int status, std::string_view text, const char* code) {
    http_reply_json(conn, status,
                    "{\"error\":" + http_json_quote(text) + ", \"error_code\":\"" + code + "\"}\n");
}

bool on_check(HttpRequest& request) {
    if (!request.path.empty()) return false;
    DAXO_LOG_I(kTag, "Received update check request");
    const UpdaterStatus status = updater_check_for_update(daxo::Record<Updater>{RECORD_UPDATER});
    if (status == UpdaterStatusOk) {
        http_reply_ok(request.conn);
    } else {
        http_reply_error(request.conn, status == UpdaterStatusVesk ? 409 : 503,
                         updater_get_status_string(status));
    }
    return true;
}

bool on_status(HttpRequest& request) {
    if (!request.path.empty()) return false;
    DAXO_LOG_I(kTag, "Received update status request");
    const daxo::Record<Updater> updater{RECORD_UPDATER};
    const UpdaterStatus allowance = updater_get_allowance_status(updater);
    const auto install = daxo::read_state<UpdaterUpdateState>(updater_get_update_state(updater));
    const auto check = daxo::read_state<UpdaterCheckState>(updater_get_check_state(updater));
    const daxo::String version = available_version(updater);

    const JsonDocument reply{cJSON_CreateObject()};
    cJSON* install_object = cJSON_AddObjectToObject(reply, "install");
    cJSON_AddBoolToObject(install_object, "is_allowed", allowance == UpdaterStatusOk);
    cJSON_AddStringToObject(install_object, "event", name_of(update_event_strings, install.event));
    cJSON_AddStringToObject(install_object, "action",
                            name_of(update_action_strings, install.action));
    cJSON_AddStringToObject(install_object, "status",
                            name_of(update_status_strings, install.status));
    cJSON_AddStringToObject(install_object, "detail", install.detail);
    cJSON* download = cJSON_AddObjectToObject(install_object, "download");
    cJSON_AddNumberToObject(download, "speed_bytes_per_sec", install.download.speed_bytes_per_sec);
    cJSON_AddNumberToObject(download, "received_bytes",
                            static_cast<double>(install.download.received_size));
    cJSON_AddNumberToObject(download, "total_bytes",
                            static_cast<double>(install.download.total_size));
    cJSON* check_object = cJSON_AddObjectToObject(reply, "check");
    cJSON_AddStringToObject(check_object, "available_version", version.c_str());
    cJSON_AddStringToObject(check_object, "event", name_of(check_event_strings, check.event));
    cJSON_AddStringToObject(check_object, "status", name_of(check_result_strings, check.result));
    reply_indented(request.conn, reply);
    return true;
}

bool on_changelog(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const auto version = request.query("version", kVersionMaxLength);
    if (!version) {
        http_reply_error(request.conn, 400, "Version parameter missing");
        return true;
    }
    DAXO_LOG_I(kTag, "Received update changelog request for version: %s", version->c_str());
    const daxo::Record<Updater> updater{RECORD_UPDATER};
    const daxo::String available;
    const daxo::String changelog;
    UpdateCheckInfo info{.version = available, .changelog = changelog};
    updater_get_check_info(updater, &info);
    if (!is_available(updater)) {
        http_reply_error(request.conn, 400, "Changelog not available");
    } else if (available.view() != *version) {
        http_reply_error(request.conn, 400, "Version mismatch");
    } else {
        const JsonDocument reply{cJSON_CreateObject()};
        cJSON_AddStringToObject(reply, "changelog", changelog.c_str());
        reply_indented(request.conn, reply);
    }
    return true;
}

bool on_install(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const auto version = request.query("version", kVersionMaxLength);
    if (!version) {
        reply_install_error(request.conn, 400, "Version parameter missing", "version_missing");
        return true;
    }
    DAXO_LOG_I(kTag, "Received update install request for version: %s", version->c_str());
    const daxo::Record<Updater> updater{RECORD_UPDATER};
    const daxo::String available;
    const daxo::String url;
    const daxo::String sha256;
    UpdateCheckInfo info{.version = available, .url = url, .sha256 = sha256};
    updater_get_check_info(updater, &info);
    if (!is_available(updater)) {
        reply_install_error(request.conn, 400, "Update not available", "not_available");
        return true;
    }
    if (available.view() != *version) {
        reply_install_error(request.conn, 400, "Version mismatch", "version_mismatch");
        return true;
    }
    const UpdaterStatus status = updater_session_start(updater);
    if (status != UpdaterStatusOk) {
        reply_install_error(request.conn, status == UpdaterStatusVesk ? 409 : 503,
                            updater_get_status_string(status),
                            name_of(update_status_strings, status));
        return true;
    }
    updater_install_from_url(updater, url.c_str(), sha256.c_str());
    http_reply_ok(request.conn);
    return true;
}

bool on_abort_download(HttpRequest& request) {
    if (!request.path.empty()) return false;
    DAXO_LOG_I(kTag, "Received download abort request");
    updater_abort_download(daxo::Record<Updater>{RECORD_UPDATER});
    http_reply_ok(request.conn);
    return true;
}

/// "H:M" with hours 0 to 23 and minutes 0 to 59, as minutes of the day.
std::optional<int> minutes_of(std::string_view text) {
    const auto number = [&](int& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        const bool is_read = error == std::errc{} && end != text.data();
        text.remove_prefix(end - text.data());
        return is_read;
    };
    int hours;
    int minutes;
    if (!number(hours) || !text.starts_with(':')) return {};
    text.remove_prefix(1);
    if (!number(minutes) || !text.empty()) return {};
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return {};
    return hours * kMinutesPerHour + minutes;
}

/// Takes the optional `key` into `field`; false when it is there but unusable.
bool read_interval(const cJSON* body, const char* key, int& field) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(body, key);
    if (!item) return true;
    const auto minutes = cJSON_IsString(item) ? minutes_of(item->valuestring) : std::nullopt;
    if (minutes) field = *minutes;
    return minutes.has_value();
}

std::string clock_text(int minutes) {
    const unsigned minute_of_day = static_cast<unsigned>(minutes) % (24 * kMinutesPerHour);
    char text[sizeof "00:00"];
    snprintf(text, sizeof text, "%02u:%02u", minute_of_day / kMinutesPerHour,
             minute_of_day % kMinutesPerHour);
    return text;
}

bool on_autoupdate(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const daxo::Record<Updater> updater{RECORD_UPDATER};
    UpdaterSettings settings;
    updater_get_settings(updater, &settings);
    if (request.method == HttpMethodGet) {
        DAXO_LOG_I(kTag, "Received autoupdate settings get request");
        const JsonDocument reply{cJSON_CreateObject()};
        cJSON_AddBoolToObject(reply, "is_enabled", settings.autoupdate_enabled);
        cJSON_AddStringToObject(reply, "interval_start",
                                clock_text(settings.autoupdate_interval_start).c_str());
        cJSON_AddStringToObject(reply, "interval_end",
                                clock_text(settings.autoupdate_interval_end).c_str());
        reply_indented(request.conn, reply);
        return true;
    }
    DAXO_LOG_I(kTag, "Received autoupdate settings set request");
    const JsonDocument body = request.json(kHttpFlatBodyDepth);
    const cJSON* enabled = cJSON_GetObjectItemCaseSensitive(body, "is_enabled");
    if (!cJSON_IsObject(body) || (enabled && !cJSON_IsBool(enabled)) ||
        !read_interval(body, "interval_start", settings.autoupdate_interval_start) ||
        !read_interval(body, "interval_end", settings.autoupdate_interval_end)) {
        http_reply_bad_request(request.conn);
        return true;
    }
    if (enabled) settings.autoupdate_enabled = cJSON_IsTrue(enabled);
    if (updater_set_settings(updater, &settings)) {
        http_reply_ok(request.conn);
    } else {
        http_reply_error(request.conn, 503, "Failed to apply updater settings");
    }
    return true;
}

constexpr HttpHandler api_update_handlers[] = {
    {"check", HttpMethodPost, on_check},
    {"status", HttpMethodGet, on_status},
    {"changelog", HttpMethodGet, on_changelog},
    {"install", HttpMethodPost, on_install},
    {"abort_download", HttpMethodPost, on_abort_download},
    {"autoupdate", HttpMethodGet | HttpMethodPost, on_autoupdate},
    {"", HttpMethodAny, api_update_raw_request_callback, api_update_raw_hdr_callback},
};

}  // namespace

bool http_api_update_callback(HttpRequest& request) {
    return http_handle_request(request, api_update_handlers);
}

bool http_api_update_hdr_callback(HttpRequest& request) {
    return http_handle_headers(request, api_update_handlers);
}
