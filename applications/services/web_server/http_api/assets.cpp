#include "applications/services/storage/storage.h"
#include "applications/services/web_server/http_api/modules.h"
#include "applications/services/web_server/http_api/names.h"
#include "applications/services/web_server/upload.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "HttpAssets";
constexpr char kBaseFolder[] = "/ext/user_assets";
constexpr size_t kMaxApplicationNameLength = 31;
constexpr size_t kMaxFileNameLength = 64;

std::optional<std::string> application_folder(const HttpRequest& request) {
    const auto name = request.query("application_name", kMaxApplicationNameLength);
    if (!name || !is_plain_name(*name, "._-") || name->find_first_not_of('.') == name->npos) {
        return std::nullopt;
    }
    return kBaseFolder + ("/" + *name);
}

bool is_valid_file_name(std::string_view name) {
    return is_plain_name(name, "._-/") && !name.starts_with('/') && !name.ends_with('/') &&
           name.find("//") == name.npos && name.find("..") == name.npos;
}

bool on_upload_head(HttpRequest& request) {
    if (request.method != HttpMethodPost || !request.path.empty()) return false;
    const auto folder = application_folder(request);
    const auto file = request.query("file", kMaxFileNameLength);
    if (folder && file && is_valid_file_name(*file)) {
        http_upload_start(request, (*folder + "/" + *file).c_str(), false);
    } else {
        http_reply_bad_request(request.conn, HttpAfter::Close);
    }
    return true;
}

bool on_delete(HttpRequest& request) {
    if (request.method != HttpMethodDelete || !request.path.empty()) return false;
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const auto folder = application_folder(request);
    if (!folder) {
        http_reply_bad_request(request.conn);
    } else if (!storage_simply_remove_recursive(storage, folder->c_str())) {
        http_reply_error(request.conn, 503, "File delete failed");
    } else {
        http_reply_ok(request.conn);
    }
    return true;
}

constexpr HttpHandler handlers_assets[] = {
    {"upload", HttpMethodPost | HttpMethodDelete, on_delete, on_upload_head},
};

}  // namespace

void http_api_assets_start() {
    if (!storage_simply_mkpath(daxo::Record<Storage>{RECORD_STORAGE}, kBaseFolder)) {
        DAXO_LOG_E(kTag, "Failed to create base directory");
    }
}

bool http_api_assets_callback(HttpRequest& request) {
    return http_handle_request(request, handlers_assets);
}

bool http_api_assets_hdr_callback(HttpRequest& request) {
    return http_handle_headers(request, handlers_assets);
}
