#include "applications/services/log_storage/log_storage.h"
#include "applications/services/web_server/http_api/modules.h"
#include "applications/services/web_server/http_api/names.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr size_t kMaxNameLength = 63;

}  // namespace

bool http_api_log_dump_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const auto name = request.query("filename", kMaxNameLength);
    if (name && !is_plain_name(*name, "-_")) {
        http_reply_bad_request(request.conn);
        return true;
    }

    const std::string path = name ? "/ext/" + *name + ".txt" : kLogStorageDefaultPath;
    const daxo::Record<LogStorage> logs{RECORD_LOG_STORAGE};
    if (http_file_is_held(path.c_str()) || !log_storage_dump(logs, path.c_str())) {
        http_reply_error(request.conn, 508, "Failed to dump logs.");
    } else {
        http_reply_jsonf(request.conn, "{\"result\":\"OK\",\"path\":\"%s\"}\n", path.c_str());
    }
    return true;
}
