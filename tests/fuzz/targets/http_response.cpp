// A server's response as the device's HTTP client takes it: the head read for its status and
// lengths and shown to the caller, who parses its status line and headers as a script's fetch does,
// and the body handed on up to its stated length. The server's bytes arrive on a connection with no
// socket, whole and in small reads, and the server closes once all are sent.
#include <mongoose.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "applications/services/network/network.h"
#include "lib/daxo/core/check.h"
#include "lib/fetch/fetch.h"
#include "lib/http_message/http_headers.h"
#include "targets/k21/daxo_hal/daxo_hal_cpu.h"
#include "targets/k21/mongoose/mongoose_tls.h"
#include "tests/fuzz/clock.h"
#include "tests/fuzz/single_thread.h"

namespace {

constexpr char kUrl[] = "http://updates.example.com/firmware/manifest.json";

/// The server's side of the one connection, and what the client made of it.
struct Exchange {
    std::span<const uint8_t> response;
    size_t read_size;
    mg_connection* conn;
    bool is_connected;
    bool is_head_seen;
    size_t body_size;
    FetchProgress progress;
};

Exchange exchange;
int network;  // Its record: only its address counts.

void on_head(const char* head, size_t size, void*) {
    daxo_check(!exchange.is_head_seen && size > 0);
    exchange.is_head_seen = true;
    HttpResponse response;
    http_response_init(&response);
    if (http_response_parse(&response, head, size)) {
        daxo_check(response.status <= 999);
        HttpHeaders headers;
        http_headers_parse(&headers, response.headers.first_char, response.headers.length);
    }
}

void on_data(const uint8_t* data, size_t size, void*) {
    daxo_check(exchange.is_head_seen && data && size > 0);
    exchange.body_size += size;
}

void on_error(const char* message, void*) {
    daxo_check(message && *message);
}

void on_progress(const FetchProgress* progress, void*) {
    exchange.progress = *progress;
}

/// The server's next bytes, as much as the client's buffer takes.
void serve() {
    mg_iobuf& input = exchange.conn->recv;
    if (input.len >= MG_MAX_RECV_SIZE) return mg_error(exchange.conn, "MG_MAX_RECV_SIZE");
    if (input.size == input.len && !mg_iobuf_resize(&input, input.size + MG_IO_SIZE)) {
        return mg_error(exchange.conn, "OOM");
    }
    const size_t size =
        std::min({exchange.read_size, exchange.response.size(), input.size - input.len});
    memcpy(input.buf + input.len, exchange.response.data(), size);
    input.len += size;
    exchange.response = exchange.response.subspan(size);
    long count = long(size);
    mg_call(exchange.conn, MG_EV_READ, &count);
}

void run(std::span<const uint8_t> response, size_t read_size, const char* method) {
    exchange = {response, read_size};
    Fetch* fetch = fetch_alloc();
    fetch_set_callbacks(
        fetch,
        {.on_head = on_head, .on_data = on_data, .on_error = on_error, .on_progress = on_progress});
    const FetchRequest request{kUrl, method, {}, {}, {}};
    const FetchStatus status = fetch_run(fetch, &request);
    fetch_free(fetch);

    daxo_check(exchange.body_size == exchange.progress.received_download_size);
    if (status == FetchStatusOk) {
        daxo_check(exchange.is_head_seen);
        const FetchProgress& progress = exchange.progress;
        if (progress.has_total_download_size) {
            daxo_check(progress.received_download_size == progress.total_download_size);
        }
    }
}

}  // namespace

// The connection: Mongoose's own, with the server's bytes in place of a socket's.

extern "C" mg_connection* __wrap_mg_connect(mg_mgr* manager, const char* url,
                                            mg_event_handler_t handler, void* handler_data) {
    daxo_check(strcmp(url, kUrl) == 0 && !exchange.conn);
    mg_connection* conn = mg_alloc_conn(manager);
    conn->fn = handler;
    conn->fn_data = handler_data;
    conn->is_client = 1;
    conn->next = manager->conns;
    manager->conns = conn;
    mg_call(conn, MG_EV_OPEN, nullptr);
    return exchange.conn = conn;
}

extern "C" void __wrap_mg_mgr_poll(mg_mgr* manager, int) {
    mg_connection* conn = exchange.conn;
    daxo_check(conn && manager->conns == conn);
    fuzz_advance_clock(1);
    if (!exchange.is_connected) {
        exchange.is_connected = true;
        mg_call(conn, MG_EV_CONNECT, nullptr);
        // The request is the server's to judge, and not read here beyond its first line.
        const std::string_view sent{reinterpret_cast<char*>(conn->send.buf), conn->send.len};
        daxo_check(
            sent.substr(sent.find(' ')).starts_with(" /firmware/manifest.json HTTP/1.0\r\n"));
        conn->send.len = 0;
    } else if (!conn->is_closing && !exchange.response.empty()) {
        serve();
    } else {
        conn->is_closing = 1;  // The server has sent all and closes.
    }
    if (conn->is_closing) {
        exchange.conn = nullptr;
        mg_close_conn(conn);
    }
}

void* fuzz_record(const char* name) {
    return std::string_view{name} == RECORD_NETWORK ? &network : nullptr;
}

bool mongoose_tls_init(mg_connection*, const char*, const TlsConfig*) {
    daxo_crash("a plain URL asked for TLS");
}

extern "C" uint32_t daxo_hal_cpu_get_cycle_count() {
    daxo_crash("the client read the cycle counter");
}

uint32_t daxo_hal_cpu_get_cycles_per_us() {
    daxo_crash("the client read the cycle counter");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    run({data, size}, MG_IO_SIZE, nullptr);
    run({data, size}, 7, "HEAD");
    return 0;
}
