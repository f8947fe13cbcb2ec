#include "applications/services/web_server/upload.h"

#include <mongoose.h>

#include <algorithm>

#include "applications/services/storage/storage.h"
#include "applications/services/web_server/connection_context.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/path.h"

namespace {

constexpr char kTag[] = "HttpSrv";
constexpr daxo::Milliseconds kDataTimeout = 3000ms;

class Upload : public ConnectionContext {
public:
    Upload(const char* path, size_t length)
        : path_(path), remaining_(length), next_(std::exchange(first_, this)) {}

    ~Upload() override {
        Upload** link = &first_;
        while (*link != this) link = &(*link)->next_;
        *link = next_;
    }

    bool open(bool append) {
        if (!append) storage_simply_remove(storage_, path_.c_str());
        daxo::String folder;
        path_extract_dirname(path_.c_str(), folder);
        storage_simply_mkpath(storage_, folder.c_str());

        const FS_OpenMode mode = append ? FSOM_OPEN_APPEND : FSOM_CREATE_ALWAYS;
        return storage_file_open(file_, path_.c_str(), FSAM_WRITE, mode | FSOM_NONBLOCKING);
    }

    static bool any_within(const char* path) {
        for (const Upload* upload = first_; upload; upload = upload->next_) {
            if (upload->is_within(path)) return true;
        }
        return false;
    }

private:
    void on_data(mg_connection* conn, std::span<const uint8_t> data) override {
        const size_t size = std::min(data.size(), remaining_);
        if (size) {
            if (storage_file_write(file_, data.data(), size) != size) return finish(conn, false);
            remaining_ -= size;
            DAXO_LOG_T(kTag, "Wrote %zu bytes to file, remaining %zu bytes", size, remaining_);
        }
        if (remaining_ == 0) return finish(conn, true);
        set_timeout(kDataTimeout);
    }

    void on_timeout(mg_connection* conn) override {
        DAXO_LOG_E(kTag, "Connection data timeout (%lu)", conn->id);
        http_reply_error(conn, 408, "Upload timeout", HttpAfter::Close);
    }

    void finish(mg_connection* conn, bool is_written) {
        if (!is_written) DAXO_LOG_E(kTag, "Failed to write file chunk");
        DAXO_LOG_I(kTag, "Closing file after write data");
        // Closing writes the last of the data, so it may fail too.
        const bool is_closed = storage_file_close(file_);
        if (is_written && is_closed) return http_reply_ok(conn, HttpAfter::Close);
        if (is_written) DAXO_LOG_E(kTag, "Failed to write file chunk");
        http_reply_error(conn, 508, "Failed to write file chunk", HttpAfter::Close);
    }

    bool is_within(const char* other) const {
        // A path has many spellings, which only the storage service can tell apart.
        for (std::string path = path_;;) {
            if (storage_common_equivalent_path(storage_, path.c_str(), other)) return true;
            const size_t separator = path.find_last_of("/\\");
            if (separator == 0 || separator == path.npos) return false;
            path.resize(separator);
        }
    }

    static inline Upload* first_ = nullptr;

    daxo::Record<Storage> storage_{RECORD_STORAGE};
    OwnedFile file_{storage_};
    std::string path_;
    size_t remaining_;
    Upload* next_;
};

FS_Error try_open(const char* path, FS_AccessMode access) {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile file{storage};
    storage_file_open(file, path, access, FSOM_OPEN_EXISTING | FSOM_NONBLOCKING);
    return storage_file_get_error(file);
}

}  // namespace

void http_upload_start(const HttpRequest& request, const char* path, bool append) {
    if (request.header("Transfer-Encoding")) {
        return http_reply_bad_request(request.conn, HttpAfter::Close);
    }
    if (!http_attach<Upload>(request, path, request.msg->body.len).open(append)) {
        http_reply_error(request.conn, 508, "Failed to open file for writing", HttpAfter::Close);
    }
}

bool http_upload_is_within(const char* path) {
    return Upload::any_within(path);
}

bool http_file_is_readable(const char* path) {
    return try_open(path, FSAM_READ) == FSE_OK;
}

bool http_file_is_held(const char* path) {
    return try_open(path, FSAM_WRITE) == FSE_ALREADY_OPEN;
}
