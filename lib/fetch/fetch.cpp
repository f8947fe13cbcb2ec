#include "lib/fetch/fetch.h"

#include <mongoose.h>
#include <strings.h>

#include <atomic>
#include <string_view>
#include <utility>

#include "applications/services/network/network.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/timers.h"
#include "targets/k21/mongoose/mongoose_dns.h"
#include "targets/k21/mongoose/mongoose_tls.h"

namespace {

constexpr char kTag[] = "Fetch";
constexpr char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/138.0.0.0 Safari/537.36";
constexpr uint32_t kInactivityTimeoutMs = 5000;
constexpr int kPollTimeMs = 1000;
constexpr uint32_t kChunksPerSpeedReport = 96;

constexpr int kStatusNoContent = 204;
constexpr int kStatusNotModified = 304;

uint32_t elapsed_ms(uint32_t since_ticks) {
    return static_cast<uint32_t>(uint64_t{daxo_get_tick() - since_ticks} * 1000 /
                                 daxo_kernel_get_tick_frequency());
}

// Whole seconds are 0 for a quick transfer, so the rate goes by milliseconds.
uint32_t bytes_per_second(uint64_t bytes, uint32_t since_ticks) {
    const uint64_t rate = bytes * 1000 / (uint64_t{elapsed_ms(since_ticks)} + 1);
    return rate > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(rate);
}

}  // namespace

struct Fetch : daxo::Pinned {
    FetchStatus run(const FetchRequest& request);
    void stop() { is_stop_requested = true; }

    FetchRxDataCallback rx_data_callback = nullptr;
    FetchHeaderCallback header_callback = nullptr;
    FetchErrorCallback error_callback = nullptr;
    FetchProgressCallback progress_callback = nullptr;
    void* callback_context = nullptr;
    bool is_running = false;

private:
    static void dispatch(mg_connection* conn, int event, void* data);
    static void read_head(mg_connection* conn, int event, void* data);
    void on_connected(mg_connection* conn);
    void on_head(mg_connection* conn, mg_str head, int status, const mg_str* length);
    void on_raw_data(mg_connection* conn);
    void on_closed();
    void raise(const char* message);
    void report_progress() {
        if (progress_callback) progress_callback(&progress, callback_context);
    }
    bool has_no_body(int status) const;

    mg_mgr manager_{};
    const FetchRequest* request_ = nullptr;
    FetchProgress progress{};
    uint32_t started_raw_ticks = 0;
    uint32_t started_download_ticks = 0;
    size_t delta_received_bytes = 0;
    uint32_t count_receive_packets = 0;
    CoarseTimer activity_timer{};
    bool is_head_received_ = false;
    bool is_error_occurred = false;
    mg_event_handler_t http_handler_ = nullptr;  ///< The library's parser of the response.
    std::atomic<bool> is_stop_requested = false;
};

FetchStatus Fetch::run(const FetchRequest& request) {
    if (is_stop_requested) return FetchStatusAborted;
    progress = {};
    delta_received_bytes = 0;
    count_receive_packets = 0;
    is_head_received_ = false;
    is_error_occurred = false;
    is_stop_requested = false;

    const NetworkThreadScope network;
    mg_mgr_init(&manager_);
    mongoose_dns_init(&manager_);
    request_ = &request;
    mg_connection* conn = mg_http_connect(&manager_, request.url, dispatch, this);
    if (conn) http_handler_ = std::exchange(conn->pfn, read_head);
    if (!conn) {
        raise("Failed to connect to server");
    } else {
        activity_timer = coarse_timer_create(kInactivityTimeoutMs);
        is_running = true;
        while (is_running) {
            if (coarse_timer_is_expired(activity_timer)) {
                raise("Inactivity timeout");
                conn->is_closing = 1;
                break;
            }
            if (is_stop_requested) conn->is_closing = 1;
            mg_mgr_poll(&manager_, kPollTimeMs);
        }
    }
    if (!is_stop_requested && !is_error_occurred) {
        const bool is_short = progress.has_total_download_size &&
                              progress.received_download_size != progress.total_download_size;
        // A peer that closes before its head has answered nothing, which is no success either.
        if (!is_head_received_ || is_short) raise("Incomplete response body");
    }
    mongoose_dns_deinit(&manager_);
    mg_mgr_free(&manager_);
    is_running = false;
    request_ = nullptr;

    if (is_error_occurred) return FetchStatusError;
    return is_stop_requested ? FetchStatusAborted : FetchStatusOk;
}

void Fetch::dispatch(mg_connection* conn, int event, void* data) {
    auto& self = *static_cast<Fetch*>(conn->fn_data);
    if (!self.request_) return;  // The manager is being freed.
    switch (event) {
    case MG_EV_ERROR: {
        const char* text = static_cast<const char*>(data);
        self.raise(text && *text ? text : "Unknown error");
        self.is_running = false;
        return;
    }
    case MG_EV_CONNECT: return self.on_connected(conn);
    // Mongoose repeats this for every read until the message is complete; only the first counts,
    // as the parser is detached there.
    case MG_EV_HTTP_HDRS:
        if (!self.is_head_received_) {
            auto& head = *static_cast<mg_http_message*>(data);
            self.on_head(conn, head.head, mg_http_status(&head),
                         mg_http_get_header(&head, "Content-Length"));
        }
        return;
    case MG_EV_READ:
        if (self.is_head_received_) self.on_raw_data(conn);
        return;
    case MG_EV_HTTP_MSG: return DAXO_LOG_W(kTag, "BUG: MG_EV_HTTP_MSG should never happen");
    case MG_EV_CLOSE: return self.on_closed();
    }
}

void Fetch::on_connected(mg_connection* conn) {
    const char* url = request_->url;
    if (mg_url_is_ssl(url) && !mongoose_tls_init(conn, url, &request_->tls_config)) {
        raise("Failed to establish TLS connection");
        conn->is_closing = 1;
        return;
    }
    const mg_str host = mg_url_host(url);
    mg_printf(conn,
              "%s %s HTTP/1.0\r\nHost: %.*s\r\nUser-Agent: %s\r\nAccept: */*\r\n"
              "Connection: close\r\n",
              request_->method ? request_->method : "GET", mg_url_uri(url),
              static_cast<int>(host.len), host.buf, kUserAgent);
    if (request_->body.length != 0) {
        mg_printf(conn, "Content-length: %u\r\n", static_cast<unsigned>(request_->body.length));
    }
    for (size_t i = 0; i < request_->headers.count; ++i) {
        mg_printf(conn, "%s\r\n", request_->headers.data[i]);
    }
    mg_send(conn, "\r\n", 2);
    if (request_->body.length != 0) mg_send(conn, request_->body.data, request_->body.length);
}

bool Fetch::has_no_body(int status) const {
    const bool is_head = request_->method && strcasecmp(request_->method, "HEAD") == 0;
    return is_head || status == kStatusNoContent || status == kStatusNotModified;
}

/// The library drops a response whose head its parser refuses, and the connection with it, without
/// a word: the caller would see a connection that closed before any answer. A caller that reads
/// heads gets such a head as it came, to judge it, and the body follows raw; for one that does not,
/// the transfer still fails.
void Fetch::read_head(mg_connection* conn, int event, void* data) {
    auto& self = *static_cast<Fetch*>(conn->fn_data);
    if (event == MG_EV_READ && self.request_ && self.header_callback && !self.is_head_received_) {
        constexpr std::string_view kHeadEnd = "\r\n\r\n";
        const std::string_view received{reinterpret_cast<const char*>(conn->recv.buf),
                                        conn->recv.len};
        if (const size_t end = received.find(kHeadEnd); end != std::string_view::npos) {
            const mg_str head = mg_str_n(received.data(), end + kHeadEnd.size());
            mg_http_message parsed;
            if (mg_http_parse(head.buf, head.len, &parsed) < 0) {
                return self.on_head(conn, head, 0, nullptr);
            }
        }
    }
    self.http_handler_(conn, event, data);
}

void Fetch::on_head(mg_connection* conn, mg_str head, int status, const mg_str* length) {
    is_head_received_ = true;
    if (header_callback) header_callback(head.buf, head.len, callback_context);
    started_raw_ticks = started_download_ticks = daxo_get_tick();
    activity_timer = coarse_timer_create(kInactivityTimeoutMs);
    if (has_no_body(status)) {
        // Whatever length such a head states is that of a body that is not sent.
        progress.has_total_download_size = true;
        progress.total_download_size = 0;
    } else if (length) {
        size_t total = 0;
        progress.has_total_download_size = mg_str_to_num(*length, 10, &total, sizeof total);
        progress.total_download_size = total;
    }
    // Changing the buffer detaches Mongoose's parser: all that follows arrives raw.
    mg_iobuf_del(&conn->recv, 0, head.len);
    conn->pfn = nullptr;
    if (progress.has_total_download_size && progress.total_download_size == 0) {
        conn->is_closing = 1;
    }
    if (conn->recv.len > 0) on_raw_data(conn);
}

void Fetch::on_raw_data(mg_connection* conn) {
    const size_t size = conn->recv.len;
    if (size == 0) return;
    activity_timer = coarse_timer_create(kInactivityTimeoutMs);
    progress.received_download_size += size;
    delta_received_bytes += size;
    if (++count_receive_packets % kChunksPerSpeedReport == 0) {
        progress.speed_bytes_per_sec = bytes_per_second(delta_received_bytes, started_raw_ticks);
        started_raw_ticks = daxo_get_tick();
        report_progress();
        delta_received_bytes = 0;
    }
    if (rx_data_callback) rx_data_callback(conn->recv.buf, size, callback_context);
    // A receiver that held the data for a while has not seen the peer idle.
    activity_timer = coarse_timer_create(kInactivityTimeoutMs);
    mg_iobuf_del(&conn->recv, 0, size);
    if (progress.has_total_download_size &&
        progress.received_download_size >= progress.total_download_size) {
        conn->is_closing = 1;
    }
}

void Fetch::on_closed() {
    if (is_head_received_) {
        progress.speed_bytes_per_sec =
            bytes_per_second(progress.received_download_size, started_download_ticks);
        report_progress();
    }
    is_running = false;
}

void Fetch::raise(const char* message) {
    DAXO_LOG_D(kTag, "Error: %s", message);
    if (error_callback) error_callback(message, callback_context);
    is_error_occurred = true;
}

Fetch* fetch_alloc() {
    return new Fetch;
}

void fetch_free(Fetch* fetch) {
    daxo_check(fetch);
    daxo_check(!fetch->is_running);
    delete fetch;
}

void fetch_set_callback_context(Fetch* fetch, void* context) {
    daxo_check(fetch);
    fetch->callback_context = context;
}

void fetch_set_rx_data_callback(Fetch* fetch, FetchRxDataCallback callback) {
    daxo_check(fetch);
    fetch->rx_data_callback = callback;
}

void fetch_set_header_callback(Fetch* fetch, FetchHeaderCallback callback) {
    daxo_check(fetch);
    fetch->header_callback = callback;
}

void fetch_set_error_callback(Fetch* fetch, FetchErrorCallback callback) {
    daxo_check(fetch);
    fetch->error_callback = callback;
}

void fetch_set_progress_callback(Fetch* fetch, FetchProgressCallback callback) {
    daxo_check(fetch);
    fetch->progress_callback = callback;
}

FetchStatus fetch_run(Fetch* fetch, const FetchRequest* request) {
    daxo_check(fetch && !fetch->is_running);
    daxo_check(request && request->url);
    daxo_check(request->headers.count <= kFetchMaxHeaders);
    return fetch->run(*request);
}

void fetch_stop(Fetch* fetch) {
    daxo_check(fetch);
    fetch->stop();
}
