#include "applications/services/storage/storage.h"

#include <mongoose.h>

#include "applications/services/web_server/http_api/modules.h"
#include "applications/services/web_server/upload.h"
#include "applications/system/js_app_launcher/js_app_launcher.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/mongoose/mongoose_glue.h"

namespace {

constexpr char kTag[] = "HttpStorage";
constexpr char kVolume[] = "/ext";
constexpr size_t kMaxPathLength = 255;

/// Reads a request's paths. Those of a script app all lead into the folder of one app.
class Paths {
public:
    explicit Paths(const HttpRequest& request) : request_(request) {}

    std::optional<std::string> operator[](const char* variable) {
        auto path = request_.query(variable, kMaxPathLength);
        if (!path || path->empty()) return std::nullopt;
        const bool is_js = http_api_is_request_from_js(request_.conn);
        if (is_js && !find_app()) return std::nullopt;

        if (path->ends_with('/')) path->pop_back();
        if (!mg_path_is_sane(mg_str(path->c_str()))) return std::nullopt;
        if (is_js) return in_app_folder(*path);
        return path->starts_with(kVolume) ? path : std::nullopt;
    }

private:
    bool find_app() {
        if (!app_id_.view().empty()) return true;
        if (js_app_launcher_get_running_app_id(app_id_) == JsAppLauncherStatusOk) return true;
        DAXO_LOG_E(kTag, "API request from JS, but no app is running");
        return false;
    }

    std::optional<std::string> in_app_folder(const std::string& virtual_path) const {
        daxo::String path;
        if (!js_app_launcher_translate_path(app_id_.c_str(), path, virtual_path.c_str()) ||
            !js_app_launcher_ensure_app_directories(app_id_.c_str())) {
            return std::nullopt;
        }
        return path.c_str();
    }

    const HttpRequest& request_;
    daxo::String app_id_;
};

/// An endpoint whose every failure is the same. `Serve` replies if it succeeds.
template <bool (*Serve)(const HttpRequest&, Storage*)>
bool endpoint(HttpRequest& request) {
    if (!request.path.empty()) return false;
    if (!Serve(request, daxo::Record<Storage>{RECORD_STORAGE}))
        http_reply_bad_request(request.conn);
    return true;
}

bool acknowledge(const HttpRequest& request, bool is_done) {
    if (is_done) http_reply_ok(request.conn);
    return is_done;
}

bool on_write_head(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const auto path = Paths{request}["path"];
    const auto append = request.query("append", 1);
    if (path && (append == "0" || append == "1" || !request.has_query("append"))) {
        http_upload_start(request, path->c_str(), append == "1");
    } else {
        http_reply_bad_request(request.conn, HttpAfter::Close);
    }
    return true;
}

/// A write is answered from its head, so one that gets here has failed.
bool refuse_write(const HttpRequest&, Storage*) {
    return false;
}

bool read_file(const HttpRequest& request, Storage*) {
    const auto path = Paths{request}["path"];
    if (!path || !http_file_is_readable(path->c_str())) return false;
    const std::string name = path->substr(path->rfind('/') + 1);
    if (name.find_first_of("\"\r\n") != name.npos) return false;

    // Or Mongoose would serve "<path>.gz" in its place.
    if (mg_str* encodings = mg_http_get_header(request.msg, "Accept-Encoding")) encodings->len = 0;

    const std::string headers =
        "Content-Disposition: attachment; filename=\"" + name + "\"\r\n" + kHttpCorsHeaders;
    mg_http_serve_opts options{};
    options.extra_headers = headers.c_str();
    options.mime_types = "*=application/octet-stream";
    options.fs = http_fs_get();
    mg_http_serve_file(request.conn, request.msg, path->c_str(), &options);
    return true;
}

bool remove_path(const HttpRequest& request, Storage* storage) {
    const auto path = Paths{request}["path"];
    return acknowledge(request, path && storage_simply_remove_recursive(storage, path->c_str()));
}

bool make_folder(const HttpRequest& request, Storage* storage) {
    const auto path = Paths{request}["path"];
    return acknowledge(request, path && storage_simply_mkpath(storage, path->c_str()));
}

bool rename_path(const HttpRequest& request, Storage* storage) {
    Paths paths{request};
    const auto from = paths["path"];
    const auto to = from ? paths["new_path"] : std::nullopt;
    if (!to) return false;

    // Renaming copies, and would wait for every file on its way.
    if (http_upload_is_within(from->c_str()) || http_file_is_held(from->c_str()) ||
        http_file_is_held(to->c_str())) {
        return false;
    }
    return acknowledge(request,
                       storage_common_rename(storage, from->c_str(), to->c_str()) == FSE_OK);
}

bool list_folder(const HttpRequest& request, Storage* storage) {
    const auto path = Paths{request}["path"];
    const OwnedFile folder{storage};
    if (!path || !storage_dir_open(folder, path->c_str())) return false;

    std::string body = "{\"list\":[";
    FileInfo info;
    char name[kStorageNameSize];
    while (storage_dir_read(folder, &info, name, sizeof name)) {
        // Room for the text to double, and then for its copy in the connection.
        if (!memmgr_can_allocate(3 * body.size())) return false;
        if (body.back() != '[') body += ',';
        if (file_info_is_dir(&info)) {
            body += "{\"type\":\"dir\",\"name\":" + http_json_quote(name) + "}";
        } else {
            body += "{\"type\":\"file\",\"name\":" + http_json_quote(name) +
                    ",\"size\":" + std::to_string(info.size) + "}";
        }
    }
    if (storage_file_get_error(folder) != FSE_NOT_EXIST) return false;
    http_reply_json(request.conn, 200, body += "]}\n");
    return true;
}

bool report_space(const HttpRequest& request, Storage* storage) {
    uint64_t total, free;
    bool is_read_only;
    if (storage_common_fs_info(storage, kVolume, &total, &free, &is_read_only) != FSE_OK) {
        return false;
    }
    using Bytes = unsigned long long;
    http_reply_jsonf(request.conn,
                     "{\"used_bytes\":%llu,\"free_bytes\":%llu,\"total_bytes\":%llu}\n",
                     Bytes{total - free}, Bytes{free}, Bytes{total});
    return true;
}

constexpr HttpHandler handlers_storage[] = {
    {"write", HttpMethodPost, endpoint<refuse_write>, on_write_head},
    {"read", HttpMethodGet, endpoint<read_file>},
    {"remove", HttpMethodDelete, endpoint<remove_path>},
    {"mkdir", HttpMethodPost, endpoint<make_folder>},
    {"rename", HttpMethodPost, endpoint<rename_path>},
    {"list", HttpMethodGet, endpoint<list_folder>},
    {"status", HttpMethodGet, endpoint<report_space>},
};

}  // namespace

bool http_api_storage_callback(HttpRequest& request) {
    return http_handle_request(request, handlers_storage);
}

bool http_api_storage_hdr_callback(HttpRequest& request) {
    return http_handle_headers(request, handlers_storage);
}
