#include "applications/services/web_server/static_pages.h"

#include <mongoose.h>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/mongoose/mongoose_glue.h"

namespace {

constexpr char kRoot[] = "/assets/www/";
constexpr char kNotFoundPage[] = "/assets/www/404.html";
constexpr size_t kMaxNotFoundPageSize = 32 * 1024;
constexpr size_t kUriBufferSize = 128;

/// A client that does not say what it accepts is taken to accept gzip.
bool settle_gzip(mg_http_message* msg) {
    if (const mg_str* encodings = mg_http_get_header(msg, "Accept-Encoding")) {
        return mg_match(*encodings, mg_str("*gzip*"), nullptr);
    }
    for (mg_http_header& header : msg->headers) {
        if (header.name.len) continue;
        header = {mg_str("Accept-Encoding"), mg_str("gzip")};
        break;
    }
    return true;
}

/// None for a URI that is better left to Mongoose's own checks.
std::optional<std::string> file_of(const mg_http_message& msg) {
    char decoded[kUriBufferSize];
    if (mg_url_decode(msg.uri.buf, msg.uri.len, decoded, sizeof decoded, false) < 0) return {};
    if (strstr(decoded, "..")) return {};

    std::string file = kRoot;
    file += decoded[0] == '/' ? decoded + 1 : decoded;
    if (file.ends_with('/')) file += "index.html";
    return file;
}

void reply_not_found(mg_connection* conn, Storage* storage) {
    daxo::String page{http_file_is_readable(kNotFoundPage)
                          ? storage_simply_read_entire_file_to_string(storage, kNotFoundPage,
                                                                      kMaxNotFoundPageSize)
                          : nullptr};
    if (page && !page.view().empty()) {
        http_reply(conn, 404, std::string{"Content-Type: text/html\r\n"} + kHttpCorsHeaders,
                   page.c_str());
    } else {
        http_reply(conn, 404, kHttpCorsHeaders, "Not found\n");
    }
}

}  // namespace

bool http_static_pages_callback(HttpRequest& request) {
    const bool accepts_gzip = settle_gzip(request.msg);
    const daxo::Record<Storage> storage{RECORD_STORAGE};

    const auto file = file_of(*request.msg);
    if (file && !storage_common_exists(storage, file->c_str())) {
        if (!storage_common_exists(storage, (*file + ".gz").c_str())) {
            reply_not_found(request.conn, storage);
            return true;
        }
        if (!accepts_gzip) {
            http_reply(request.conn, 406, kHttpCorsHeaders, "Not Acceptable\n");
            return true;
        }
    }

    mg_http_serve_opts options{};
    options.root_dir = kRoot;
    options.extra_headers = kHttpCorsHeaders;
    options.fs = http_fs_get();
    mg_http_serve_dir(request.conn, request.msg, &options);
    return true;
}
