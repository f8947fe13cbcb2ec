// Post /api/update: a whole bundle as the body, which the device unpacks and arms before it
// reboots into the update.

#include <mongoose.h>

#include <string>

#include "applications/services/storage/storage.h"
#include "applications/services/web_server/connection_context.h"
#include "applications/services/web_server/http_api/update.h"
#include "applications/services/web_server/web_server.h"
#include "applications/system/updater/updater.h"
#include "lib/daxo/daxo.h"
#include "lib/storage_utils/temp_file.h"

namespace {

constexpr char kTag[] = "HttpApiUpdate";
constexpr size_t kMaxBundleSize = 104'857'600;
constexpr daxo::Milliseconds kDataTimeout = 5000ms;
constexpr uint64_t kReplyWatchMs = 10;

/// Applies the update once the reply to connection `id` has left its buffer or the client has
/// gone: the reboot follows 100 ms later and must not cut the reply off.
struct ApplyAfterReply {
    static void watch(unsigned long id) {
        mg_timer_add(web_srv_get_mgr(), kReplyWatchMs, MG_TIMER_AUTODELETE, check,
                     reinterpret_cast<void*>(id));
    }

    static void check(void* id) {
        for (mg_connection* conn = web_srv_get_mgr()->conns; conn; conn = conn->next) {
            if (conn->id == reinterpret_cast<unsigned long>(id) && conn->send.len > 0) {
                return watch(conn->id);
            }
        }
        updater_installation_apply(daxo::Record<Updater>{RECORD_UPDATER}, false);
    }
};

class BundleUpload : public ConnectionContext {
public:
    explicit BundleUpload(size_t total_file_size) : total_file_size_(total_file_size) { ++count_; }

    ~BundleUpload() override {
        DAXO_LOG_D(kTag, "on_close");
        if (is_priority_lowered_) daxo_thread_set_current_priority(original_thread_priority_);
        if (!file_fully_received_) temp_file_remove(update_file_);
        temp_file_free(update_file_);
        --count_;
    }

    /// The first upload that lowers the server's priority keeps the one to restore.
    bool open() {
        original_thread_priority_ = daxo_thread_get_current_priority();
        daxo_thread_set_current_priority(DaxoThreadPriorityLow);
        is_priority_lowered_ = true;
        updater_clear_way(storage_, kUpdaterBundlePath, UpdaterPathKindFile);
        return temp_file_create(update_file_, kUpdaterBundlePath);
    }

    static bool is_any_running() { return count_ > 1; }

    /// Replies 400 with `format` filled with the status's text, and closes.
    bool refuse(mg_connection* conn, const char* format, UpdaterStatus status);

private:
    void on_data(mg_connection* conn, std::span<const uint8_t> data) override;
    void on_timeout(mg_connection* conn) override {
        DAXO_LOG_E(kTag, "Connection data timeout (%lu)", conn->id);
        http_reply_error(conn, 408, "Upload timeout", HttpAfter::Close);
    }
    bool handle_completed_upload_and_reboot(mg_connection* conn);

    static inline int count_ = 0;

    daxo::Record<Storage> storage_{RECORD_STORAGE};
    daxo::Record<Updater> updater_{RECORD_UPDATER};
    TempFile* update_file_ = temp_file_alloc(storage_);
    DaxoThreadPriority original_thread_priority_ = DaxoThreadPriorityNormal;
    bool is_priority_lowered_ = false;
    size_t total_file_size_;
    size_t received_file_size_ = 0;
    bool file_fully_received_ = false;
};

void BundleUpload::on_data(mg_connection* conn, std::span<const uint8_t> data) {
    set_timeout(kDataTimeout);
    if (data.empty()) return;
    if (received_file_size_ + data.size() > total_file_size_) {
        return http_reply_error(conn, 413, "Payload Too Large", HttpAfter::Close);
    }
    if (!temp_file_write(update_file_, data.data(), data.size())) {
        return http_reply_error(conn, 508, "Failed to save update package (write error).",
                                HttpAfter::Close);
    }
    received_file_size_ += data.size();
    DAXO_LOG_T(kTag, "on_data: Received %zu bytes. Total received: %zu / %zu", data.size(),
               received_file_size_, total_file_size_);
    if (received_file_size_ < total_file_size_) return;

    DAXO_LOG_I(kTag, "on_data: All data received (%zu bytes)", received_file_size_);
    file_fully_received_ = true;
    temp_file_free(std::exchange(update_file_, temp_file_alloc(storage_)));
    if (!handle_completed_upload_and_reboot(conn)) {
        DAXO_LOG_E(kTag, "on_data: package handling failed.");
    }
}

bool BundleUpload::refuse(mg_connection* conn, const char* format, UpdaterStatus status) {
    const daxo::String text{daxo_string_alloc_printf(format, updater_get_status_string(status))};
    DAXO_LOG_E(kTag, "%s", text.c_str());
    http_reply_error(conn, 400, text.view(), HttpAfter::Close);
    return false;
}

bool BundleUpload::handle_completed_upload_and_reboot(mg_connection* conn) {
    DAXO_LOG_I(kTag, "File upload complete. Processing update package.");
    UpdaterStatus status = updater_session_start(updater_);
    if (status != UpdaterStatusOk) return refuse(conn, "Update not allowed: %s", status);
    status = updater_unpack(updater_, kUpdaterBundlePath, nullptr, nullptr, true);
    if (status != UpdaterStatusOk) {
        updater_session_stop(updater_);
        return refuse(conn, "Update bundle unpack failed: %s", status);
    }
    status = updater_installation_prepare(updater_, nullptr, true);
    if (status != UpdaterStatusOk) {
        updater_session_stop(updater_);
        return refuse(conn, "Update installation preparation failed: %s", status);
    }
    DAXO_LOG_I(kTag, "Device will reboot...");
    http_reply_json(conn, 200,
                    "{\"result\":\"OK\",\"message\":\"Update accepted. System will reboot.\"}\n",
                    HttpAfter::Close);
    ApplyAfterReply::watch(conn->id);
    return true;
}

}  // namespace

bool api_update_raw_hdr_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const mg_str& uri = request.msg->uri;
    DAXO_LOG_I(kTag, "on_headers: Received update request for URI: %.*s", static_cast<int>(uri.len),
               uri.buf);
    if (request.method == HttpMethodOptions) return false;
    if (request.method != HttpMethodPost) {
        http_reply_405_method_not_allowed(request.conn, HttpMethodPost, HttpAfter::Close);
        return true;
    }
    const size_t length = request.msg->body.len;
    if (length == 0) {
        DAXO_LOG_W(kTag, "on_headers: Content-Length is 0 or missing/invalid. No file to upload?");
        http_reply_bad_request(request.conn, HttpAfter::Close);
        return true;
    }
    auto& upload = http_attach<BundleUpload>(request, length);
    upload.set_timeout(kDataTimeout);
    if (length > kMaxBundleSize) {
        DAXO_LOG_E(kTag, "on_headers: File size %zu exceeds max %u.", length,
                   static_cast<unsigned>(kMaxBundleSize));
        http_reply_error(request.conn, 413, "Payload Too Large", HttpAfter::Close);
        return true;
    }
    // Another upload or an update session would have the bundle replaced under it.
    // It is answered as the session's own refusal would be, which the phone apps read.
    if (BundleUpload::is_any_running() ||
        updater_is_session_running(daxo::Record<Updater>{RECORD_UPDATER})) {
        upload.refuse(request.conn, "Update not allowed: %s", UpdaterStatusVesk);
        return true;
    }
    DAXO_LOG_I(kTag, "on_headers: Expecting file of size: %zu bytes", length);
    if (!upload.open()) {
        DAXO_LOG_E(kTag, "on_headers: Failed to initialize file saver for: %s", kUpdaterBundlePath);
        http_reply_error(request.conn, 508, "Failed to save update package (file init error).",
                         HttpAfter::Close);
        return true;
    }
    DAXO_LOG_I(kTag, "on_headers: Initialized file saver for: %s", kUpdaterBundlePath);
    return true;
}

bool api_update_raw_request_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    if (request.method == HttpMethodOptions) {
        http_reply_cors_preflight(request.conn, HttpMethodPost);
    } else {
        http_reply_bad_request(request.conn);
    }
    return true;
}
