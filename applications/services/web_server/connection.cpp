#include "applications/services/web_server/connection.h"

#include <lwip/sockets.h>
#include <mongoose.h>

#include <algorithm>

#include "applications/services/network/connection_share.h"
#include "applications/services/network/netstat.h"
#include "applications/services/web_server/access_log.h"
#include "applications/services/web_server/admission.h"
#include "applications/services/web_server/web_server.h"
#include "applications/services/web_server/websocket.h"
#include "lib/daxo/daxo.h"

// Mongoose parses no further request while `pfn_data` is set, and clears it when a reply is queued
// or a served file has ended. Setting it again until the reply has left keeps a client that sends
// but does not read from filling the heap.

namespace {

constexpr size_t kMaxRequestSize = 256 * 1024;
static_assert(kMaxRequestSize <= MG_MAX_RECV_SIZE);

/// Fewer and larger writes to the card.
constexpr size_t kStreamingBufferSize = 16 * 1024;

/// A request's head must have come whole this long after its first byte, however it trickles in:
/// an idle-time limit alone keeps a client that sends a byte now and then. A connection that is
/// sent nothing for as long after its turn to send a head began is idle.
constexpr daxo::Milliseconds kHeadTime = 10s;
/// A body has as long again after its head, and a second more for each so many bytes: the slowest
/// rate that a client on either network can be meant to send at.
constexpr size_t kSlowestBodyBytesPerS = 4 * 1024;
/// A longer body, even an update's, is refused; this keeps the sum from overflowing.
constexpr uint64_t kLongestTimedBody = uint64_t{1} << 32;

uint64_t body_time_ms(mg_http_message* msg) {
    // Mongoose takes a chunked body for an empty one until it has it all.
    const bool is_chunked = mg_http_get_header(msg, "Transfer-Encoding");
    const uint64_t length =
        std::min<uint64_t>(is_chunked ? kMaxRequestSize : msg->body.len, kLongestTimedBody);
    return kHeadTime.count() + length * 1000 / kSlowestBodyBytesPerS;
}

/// Whether all connections' buffers, and `more` bytes, exceed their third of the heap.
bool exceeds_heap_share(const mg_mgr* manager, size_t more) {
    for (const mg_connection* conn = manager->conns; conn; conn = conn->next) {
        more += conn->recv.size + conn->send.size;
    }
    return more > memmgr_get_total_heap() / 3;
}

/// Left to Mongoose, the buffer would grow in steps that cut the heap to pieces, and a client for
/// whom there is no room would be dropped without a reply.
bool grow_input(mg_connection* conn) {
    const size_t size = std::min(2 * conn->recv.size, kMaxRequestSize);
    return !exceeds_heap_share(conn->mgr, size - conn->recv.size) && memmgr_can_allocate(size) &&
           mg_iobuf_resize(&conn->recv, size);
}

void refuse_overload(mg_connection* conn) {
    http_reply_error(conn, 508, "Resource Limit Reached", HttpAfter::Close);
}

void refuse_size(mg_connection* conn) {
    http_reply_error(conn, 413, "Payload Too Large", HttpAfter::Close);
}

HttpRequest request_of(mg_connection* conn, mg_http_message* msg) {
    return {{msg->uri.buf, msg->uri.len}, http_method_from_str(msg), conn, msg};
}

/// A client whose reset never arrived (lost when buffers ran out, or sent while the link slept)
/// would keep its connection and buffers for the stack's two hours. After a minute of silence the
/// stack asks; a vanished client's connection ends within 90 s, a live one answers.
constexpr int kKeepIdleS = 60;
constexpr int kKeepIntervalS = 10;
constexpr int kKeepProbes = 3;

/// Fails only for a connection that the client has already reset, which needs no probing.
void probe_when_silent(mg_connection* conn) {
    const int socket = static_cast<int>(reinterpret_cast<size_t>(conn->fd));
    const auto set = [socket](int level, int option, int value) {
        lwip_setsockopt(socket, level, option, &value, sizeof value);
    };
    set(SOL_SOCKET, SO_KEEPALIVE, 1);
    set(IPPROTO_TCP, TCP_KEEPIDLE, kKeepIdleS);
    set(IPPROTO_TCP, TCP_KEEPINTVL, kKeepIntervalS);
    set(IPPROTO_TCP, TCP_KEEPCNT, kKeepProbes);
}

bool is_from_device(const mg_connection* conn) {
    ip_addr_t local;
    local.addr = conn->loc.addr.ip4;
    return ip4_addr_isloopback(&local);
}

/// For a request that is refused before it has come whole, if its head can be read.
void log_unfinished_request(mg_connection* conn) {
    mg_http_message msg;
    if (mg_http_parse(reinterpret_cast<char*>(conn->recv.buf), conn->recv.len, &msg) > 0) {
        http_api_log_access(request_of(conn, &msg), http_api_extract_status(conn));
    }
}

/// Mongoose's file server counts down in the last word of the data area.
size_t unsent_file_bytes(const mg_connection* conn) {
    size_t count;
    memcpy(&count, conn->data + sizeof conn->data - sizeof count, sizeof count);
    return count;
}

}  // namespace

HttpConnection::HttpConnection(mg_connection* conn)
    : conn_(conn), state_(*reinterpret_cast<State*>(conn->data)) {
    static_assert(offsetof(mg_connection, data) % alignof(State) == 0);
    static_assert(sizeof(State) + sizeof(size_t) <= sizeof conn->data);
}

void HttpConnection::on_event(int event, void* data, std::span<const HttpHandler> routes) {
    if (event == MG_EV_CLOSE) return detach();
    // On closing, Mongoose hands over whatever part of a request it has as if it were whole.
    if (conn_->is_closing) return;

    ConnectionContext* context = state_.context;
    switch (event) {
    case MG_EV_ACCEPT:
        probe_when_silent(conn_);
        wait_for_head(mg_millis());
        if (mg_connection* dropped = http_admit(conn_)) HttpConnection{dropped}.drop();
        return;
    case MG_EV_HTTP_HDRS:  // Repeated until the body is complete.
        if (state_.stage == Stage::Head) on_head(static_cast<mg_http_message*>(data), routes);
        return;
    case MG_EV_HTTP_MSG:
        if (state_.stage == Stage::Body) on_request(static_cast<mg_http_message*>(data), routes);
        return;
    case MG_EV_WS_OPEN:
        websocket_guard(conn_);
        if (context) context->on_open(conn_);
        return;
    case MG_EV_WS_MSG:
    case MG_EV_WS_CTL: {
        auto* message = static_cast<mg_ws_message*>(data);
        if (context && websocket_admits(conn_, message)) context->on_message(conn_, message);
        return;
    }
    case MG_EV_READ:
        on_input();
        run_context(0);
        break;
    case MG_EV_POLL: {
        const uint64_t now_ms = *static_cast<uint64_t*>(data);
        state_.has_unparsed_input = false;
        if (state_.stage == Stage::Streaming && conn_->recv.len) on_input();
        if (now_ms >= state_.deadline_ms) time_out();
        run_context(now_ms);
        break;
    }
    case MG_EV_WAKEUP: run_context(0); break;
    case MG_EV_WRITE: break;
    default: return;
    }
    settle();
}

void HttpConnection::on_head(mg_http_message* msg, std::span<const HttpHandler> routes) {
    const HttpRequest request = request_of(conn_, msg);
    state_.stage = Stage::Body;
    state_.is_js = false;
    state_.deadline_ms = mg_millis() + body_time_ms(msg);

    if (netstat_is_overloaded(NetstatLogOnOverload) || exceeds_heap_share(conn_->mgr, 0)) {
        refuse_overload(conn_);
    } else if (!http_handle_headers(request, routes)) {
        if (msg->message.len <= kMaxRequestSize) return;
        refuse_size(conn_);
    }
    http_api_log_access(request, http_api_extract_status(conn_));

    // Mongoose gives up parsing a connection whose input changes here.
    const auto* head_end = reinterpret_cast<uint8_t*>(msg->head.buf + msg->head.len);
    mg_iobuf_del(&conn_->recv, 0, head_end - conn_->recv.buf);
    if (conn_->send.len || !state_.context) return close_after_reply();

    state_.stage = Stage::Streaming;
    if (conn_->recv.size < kStreamingBufferSize) {
        mg_iobuf_resize(&conn_->recv, kStreamingBufferSize);
    }
    on_input();
}

void HttpConnection::on_request(mg_http_message* msg, std::span<const HttpHandler> routes) {
    const HttpRequest request = request_of(conn_, msg);
    const mg_str* connection = mg_http_get_header(msg, "Connection");
    state_.client_wants_close = connection && mg_strcasecmp(*connection, mg_str("close")) == 0;
    state_.stage = Stage::Replying;
    state_.deadline_ms = UINT64_MAX;

    if (!http_handle_request(request, routes)) http_reply_bad_request(conn_);
    http_api_log_access(request, http_api_extract_status(conn_));
    if (!conn_->pfn_data && !conn_->is_websocket) conn_->pfn_data = conn_;
}

void HttpConnection::on_input() {
    if (state_.stage == Stage::Head && conn_->recv.len && !state_.is_head_begun) {
        // The wait before it was the client's to take, and is not the head's time.
        state_.is_head_begun = true;
        state_.deadline_ms = mg_millis() + kHeadTime.count();
    }
    if (state_.stage == Stage::Head || state_.stage == Stage::Body) {
        limit_unfinished_request();
    } else if (state_.stage == Stage::Streaming) {
        state_.context->on_data(conn_, {conn_->recv.buf, conn_->recv.len});
        conn_->recv.len = 0;
        if (conn_->send.len) close_after_reply();
    }
}

void HttpConnection::limit_unfinished_request() {
    const mg_iobuf& input = conn_->recv;
    if (input.len >= kMaxRequestSize) {
        refuse_size(conn_);
    } else if (input.len && input.len == input.size && !grow_input(conn_)) {
        refuse_overload(conn_);
    } else {
        return;
    }
    log_unfinished_request(conn_);
}

void HttpConnection::wait_for_head(uint64_t now_ms) {
    state_.is_head_begun = false;
    state_.waiting_since_ms = now_ms;
    state_.deadline_ms = now_ms + kHeadTime.count();
}

void HttpConnection::time_out() {
    state_.deadline_ms = UINT64_MAX;
    if (state_.stage == Stage::Head && !conn_->recv.len) {
        // Just idle. The device's own clients keep their connections for the next request, and
        // give way to each other only when they need room.
        if (!is_from_device(conn_)) close_after_reply();
        return;
    }
    http_reply_error(conn_, 408, "Request Timeout", HttpAfter::Close);
    if (state_.stage != Stage::Streaming) log_unfinished_request(conn_);
}

bool HttpConnection::is_waiting() const {
    const bool is_closing = conn_->is_closing || state_.stage == Stage::Closing;
    return !conn_->is_websocket && !is_closing &&
           (state_.stage == Stage::Head || state_.stage == Stage::Body);
}

void HttpConnection::drop() {
    network_reset_socket(static_cast<int>(reinterpret_cast<size_t>(conn_->fd)));
    state_.stage = Stage::Closing;
    conn_->is_closing = true;
}

void HttpConnection::run_context(uint64_t now_ms) {
    ConnectionContext* context = state_.context;
    const bool has_replied = conn_->send.len && !conn_->is_websocket;
    if (!context || has_replied || state_.stage == Stage::Closing) return;

    // The flag counts and not the wake-up, which is a datagram and can be lost.
    if (context->is_woken_.exchange(false)) {
        context->on_wakeup(conn_);
    } else if (now_ms >= context->deadline_ms_) {
        // The client is not to blame for the time that the server spent on others.
        if (state_.stage == Stage::Streaming && conn_->is_readable) return;
        context->deadline_ms_ = UINT64_MAX;
        context->on_timeout(conn_);
    }
}

/// Moves on to the stage that the last event has led to. Never from within the parser.
void HttpConnection::settle() {
    if (conn_->is_websocket) return;
    if (state_.stage == Stage::Streaming && conn_->send.len) close_after_reply();
    if (conn_->send.len || state_.stage == Stage::Closing) detach();

    if (state_.stage == Stage::Closing) conn_->recv.len = 0;
    if (state_.stage == Stage::Replying) {
        if (!conn_->pfn_data) conn_->pfn_data = conn_;
        const bool serves_file = conn_->pfn_data != conn_;
        if (!state_.context && !serves_file && !conn_->send.len) finish_reply();
    }

    conn_->is_full = state_.stage == Stage::Replying && conn_->recv.len >= MG_IO_SIZE;
    if (!conn_->recv.len && state_.stage != Stage::Streaming) mg_iobuf_resize(&conn_->recv, 0);
}

void HttpConnection::finish_reply() {
    // Only closing tells a client that a file came short of its announced length.
    if (state_.client_wants_close || unsent_file_bytes(conn_)) return close_after_reply();

    mg_iobuf_resize(&conn_->send, 0);
    conn_->pfn_data = nullptr;
    state_.stage = Stage::Head;
    wait_for_head(mg_millis());
    state_.has_unparsed_input = conn_->recv.len > 0;
}

uint64_t HttpConnection::due_ms() const {
    if (state_.has_unparsed_input) return 0;
    if (!state_.context) return state_.deadline_ms;
    if (state_.context->is_woken_) return 0;
    return std::min(state_.deadline_ms, state_.context->deadline_ms_);
}

void HttpConnection::attach(ConnectionContext* context) {
    daxo_check(context && !state_.context);
    state_.context = context;
    context->connection_id_ = conn_->id;
}

void HttpConnection::detach() {
    if (ConnectionContext* context = std::exchange(state_.context, nullptr)) {
        context->connection_id_ = 0;
        context->release();
    }
}

void HttpConnection::close_after_reply() {
    state_.stage = Stage::Closing;
    state_.deadline_ms = UINT64_MAX;
    conn_->is_draining = true;
    conn_->pfn = nullptr;
    conn_->pfn_data = conn_;
}

void ConnectionContext::wake() {
    is_woken_ = true;
    if (const unsigned long id = connection_id_) mg_wakeup(web_srv_get_mgr(), id, "", 0);
}

void ConnectionContext::set_timeout(daxo::Milliseconds timeout) {
    deadline_ms_ = mg_millis() + timeout.count();
}

void http_attach_context(const HttpRequest& request, ConnectionContext* context) {
    HttpConnection{request.conn}.attach(context);
}

bool http_api_is_request_from_js(mg_connection* conn) {
    return HttpConnection{conn}.is_js();
}
