#include "tests/fuzz/web/connection.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "lib/daxo/core/check.h"
#include "tests/fuzz/clock.h"
#include "tests/fuzz/mongoose_handlers.h"

namespace {

/// Turns in a row in which the server read nothing and sent nothing: a client that it no longer
/// reads from has been paused for good, and gives up.
constexpr int kMostIdleTurns = 4;

}  // namespace

namespace fuzz {

WebConnection::WebConnection(mg_mgr& manager, mg_event_handler_t handler)
    : conn_(mg_alloc_conn(&manager)) {
    daxo_check(conn_);
    conn_->pfn = fuzz_mongoose_http_handler();
    conn_->fn = handler;
    conn_->is_accepted = 1;
    conn_->rem.addr.ip4 = mg_htonl(0xC0A80702);  // A client on the network, not the device.
    conn_->loc.addr.ip4 = mg_htonl(0xC0A80701);
    conn_->rem.port = mg_htons(50000);
    conn_->next = manager.conns;
    manager.conns = conn_;
    mg_call(conn_, MG_EV_OPEN, nullptr);
    mg_call(conn_, MG_EV_ACCEPT, nullptr);
}

WebConnection::~WebConnection() {
    if (conn_) mg_close_conn(conn_);
}

size_t WebConnection::turn(std::span<const uint8_t> bytes) {
    uint64_t now = mg_millis();
    mg_timer_poll(&conn_->mgr->timers, now);
    mg_call(conn_, MG_EV_POLL, &now);

    size_t read = 0;
    if (!conn_->is_closing && !conn_->is_full && !bytes.empty()) {
        mg_iobuf& input = conn_->recv;
        if (input.len >= MG_MAX_RECV_SIZE) {
            mg_error(conn_, "MG_MAX_RECV_SIZE");
        } else if (input.size > input.len || mg_iobuf_resize(&input, input.size + MG_IO_SIZE)) {
            read = std::min(bytes.size(), input.size - input.len);
            memcpy(input.buf + input.len, bytes.data(), read);
            input.len += read;
            long count = long(read);
            mg_call(conn_, MG_EV_READ, &count);
        } else {
            mg_error(conn_, "OOM");
        }
    }
    if (!conn_->is_closing && conn_->send.len) {
        output_.append(reinterpret_cast<char*>(conn_->send.buf), conn_->send.len);
        long count = long(conn_->send.len);
        mg_iobuf_del(&conn_->send, 0, conn_->send.len);
        mg_call(conn_, MG_EV_WRITE, &count);
        // Whatever the client asked, the server's first words are a status line.
        daxo_check(output_.starts_with("HTTP/1.1 "));
    }
    if (conn_->is_draining && conn_->send.len == 0) conn_->is_closing = 1;
    if (conn_->is_closing) {
        mg_close_conn(std::exchange(conn_, nullptr));
    }
    return read;
}

void WebConnection::send(std::span<const uint8_t> bytes, size_t read_size) {
    read_size = std::max<size_t>(read_size, 1);
    int idle = 0;
    while (conn_ && !bytes.empty() && idle < kMostIdleTurns) {
        const size_t sent = output_.size();
        const size_t read = turn(bytes.first(std::min(read_size, bytes.size())));
        bytes = bytes.subspan(read);
        idle = read || output_.size() != sent ? 0 : idle + 1;
    }
}

void WebConnection::finish_reply() {
    int idle = 0;
    while (conn_ && is_replying() && idle < kMostIdleTurns) {
        const size_t sent = output_.size();
        turn({});
        idle = output_.size() != sent ? 0 : idle + 1;
    }
}

bool WebConnection::is_replying() const {
    // Mongoose parses no further request while `pfn_data` is set, and serves a file through a
    // handler of its own.
    return conn_->send.len || conn_->pfn_data || conn_->pfn != fuzz_mongoose_http_handler();
}

void WebConnection::wait(uint64_t ms) {
    fuzz_advance_clock(ms);
    if (conn_) turn({});
}

}  // namespace fuzz
