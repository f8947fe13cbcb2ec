#include "lib/fetch/fetch.h"

#include <mongoose.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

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

// Servers and proxies send heads of up to 16 KiB of header lines, cookies above all; the rest is
// room for the status line.
constexpr size_t kMaxHeadSize = 16 * 1024 + 512;

/// What the response's head says of its body, read by the client itself: Mongoose's parser keeps
/// only its first 30 header lines and refuses a head with more.
struct ResponseHead {
    int status = 0;
    bool has_length = false;
    size_t length = 0;
};

/// The length of the head at the start of `data` with its blank line; 0 while it is not complete.
size_t head_length(std::string_view data) {
    for (size_t i = 1; i < data.size(); ++i) {
        if (data[i] != '\n') continue;
        if (data[i - 1] == '\n' || (i >= 2 && data[i - 1] == '\r' && data[i - 2] == '\n')) {
            return i + 1;
        }
    }
    return 0;
}

bool holds_control_bytes(std::string_view head) {
    return std::ranges::any_of(head, [](char c) {
        return static_cast<unsigned char>(c) < ' ' && c != '\r' && c != '\n' && c != '\t';
    });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

bool is_named(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line[name.size()] == ':' &&
           strncasecmp(line.data(), name.data(), name.size()) == 0;
}

/// False for a head that does not say what its body is: no status line, or lengths that are not
/// numbers or that disagree.
bool read_head(std::string_view head, ResponseHead& out) {
    const size_t line_end = head.find('\n');
    const std::string_view status_line = head.substr(0, line_end);
    const size_t space = status_line.find(' ');
    if (!status_line.starts_with("HTTP/") || space == std::string_view::npos) return false;
    out.status = atoi(std::string{status_line.substr(space + 1, 3)}.c_str());
    for (size_t start = line_end + 1; start < head.size();) {
        const size_t end = std::min(head.find('\n', start), head.size());
        const std::string_view line = head.substr(start, end - start);
        start = end + 1;
        if (!is_named(line, "Content-Length")) continue;
        const std::string_view value = trimmed(line.substr(sizeof "Content-Length"));
        size_t length = 0;
        if (value.empty() ||
            !mg_str_to_num(mg_str_n(value.data(), value.size()), 10, &length, sizeof length)) {
            return false;
        }
        if (out.has_length && length != out.length) return false;
        out.has_length = true;
        out.length = length;
    }
    return true;
}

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

    FetchCallbacks callbacks;
    bool is_running = false;

private:
    static void dispatch(mg_connection* conn, int event, void* data);
    void on_connected(mg_connection* conn);
    void on_read(mg_connection* conn);
    void on_head(mg_connection* conn, std::string_view head);
    void on_raw_data(mg_connection* conn);
    void deliver(mg_connection* conn, size_t size);
    void on_closed();
    void raise(const char* message);
    void report_progress() {
        if (callbacks.on_progress) callbacks.on_progress(&progress, callbacks.context);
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
    bool is_excess_received_ = false;  ///< More body than its length came, and was dropped.
    bool is_error_occurred = false;
    std::atomic<bool> is_stop_requested = false;
};

FetchStatus Fetch::run(const FetchRequest& request) {
    if (is_stop_requested) return FetchStatusAborted;
    progress = {};
    delta_received_bytes = 0;
    count_receive_packets = 0;
    is_head_received_ = false;
    is_excess_received_ = false;
    is_error_occurred = false;
    is_stop_requested = false;

    const NetworkThreadScope network;
    mg_mgr_init(&manager_);
    mongoose_dns_init(&manager_);
    request_ = &request;
    // A plain connection: the client reads the response's head itself.
    mg_connection* conn = mg_connect(&manager_, request.url, dispatch, this);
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
                              (progress.received_download_size != progress.total_download_size ||
                               is_excess_received_);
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
    case MG_EV_READ: return self.is_head_received_ ? self.on_raw_data(conn) : self.on_read(conn);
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

void Fetch::on_read(mg_connection* conn) {
    const std::string_view received{reinterpret_cast<const char*>(conn->recv.buf), conn->recv.len};
    const size_t length = head_length(received.substr(0, std::min(received.size(), kMaxHeadSize)));
    if (length == 0 && received.size() < kMaxHeadSize) return;  // More is to come.
    if (length == 0) {
        raise("Response head too large");
        conn->is_closing = 1;
        return;
    }
    on_head(conn, received.substr(0, length));
}

void Fetch::on_head(mg_connection* conn, std::string_view head) {
    ResponseHead read;
    const bool is_text = !holds_control_bytes(head);
    if (!is_text || !read_head(head, read)) {
        // The server did answer: a caller that reads heads is shown this one, to judge it, but
        // none of what follows it.
        if (!is_text && callbacks.on_head)
            callbacks.on_head(head.data(), head.size(), callbacks.context);
        raise("Invalid response head");
        conn->is_closing = 1;
        return;
    }
    is_head_received_ = true;
    if (callbacks.on_head) callbacks.on_head(head.data(), head.size(), callbacks.context);
    started_raw_ticks = started_download_ticks = daxo_get_tick();
    activity_timer = coarse_timer_create(kInactivityTimeoutMs);
    if (has_no_body(read.status)) {
        // Whatever length such a head states is that of a body that is not sent.
        progress.has_total_download_size = true;
        progress.total_download_size = 0;
    } else if (read.has_length) {
        progress.has_total_download_size = true;
        progress.total_download_size = read.length;
    }
    mg_iobuf_del(&conn->recv, 0, head.size());
    if (progress.has_total_download_size && progress.total_download_size == 0) {
        conn->is_closing = 1;
    }
    if (conn->recv.len > 0) on_raw_data(conn);
}

void Fetch::on_raw_data(mg_connection* conn) {
    size_t size = conn->recv.len;
    if (size == 0) return;
    activity_timer = coarse_timer_create(kInactivityTimeoutMs);
    if (progress.has_total_download_size) {
        // Bytes beyond the stated length belong to no body; the caller never sees them.
        const size_t room = progress.total_download_size - progress.received_download_size;
        if (size > room) {
            is_excess_received_ = true;
            mg_iobuf_del(&conn->recv, room, size - room);
            size = room;
        }
    }
    if (size > 0) deliver(conn, size);
    if (progress.has_total_download_size &&
        progress.received_download_size >= progress.total_download_size) {
        conn->is_closing = 1;
    }
}

void Fetch::deliver(mg_connection* conn, size_t size) {
    progress.received_download_size += size;
    delta_received_bytes += size;
    if (++count_receive_packets % kChunksPerSpeedReport == 0) {
        progress.speed_bytes_per_sec = bytes_per_second(delta_received_bytes, started_raw_ticks);
        started_raw_ticks = daxo_get_tick();
        report_progress();
        delta_received_bytes = 0;
    }
    if (callbacks.on_data) callbacks.on_data(conn->recv.buf, size, callbacks.context);
    // A receiver that held the data for a while has not seen the peer idle.
    activity_timer = coarse_timer_create(kInactivityTimeoutMs);
    mg_iobuf_del(&conn->recv, 0, size);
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
    if (callbacks.on_error) callbacks.on_error(message, callbacks.context);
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

void fetch_set_callbacks(Fetch* fetch, const FetchCallbacks& callbacks) {
    daxo_check(fetch);
    fetch->callbacks = callbacks;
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
