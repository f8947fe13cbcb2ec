/// The course of one client's connection: one request at a time, and one reply to each.
#pragma once

#include <cstdint>
#include <span>

#include "applications/services/web_server/connection_context.h"

/// A view of an accepted connection. Its state lies in the connection's data area.
class HttpConnection {
public:
    explicit HttpConnection(mg_connection* conn);

    void on_event(int event, void* data, std::span<const HttpHandler> routes);

    /// When it needs a poll even if its socket stays quiet, on Mongoose's clock.
    uint64_t due_ms() const;

    void attach(ConnectionContext* context);

    /// Closes once the queued reply has left, and is deaf until then.
    void close_after_reply();

    /// Closes at once with a reset, so that the stack has its buffers back now.
    void drop();

    bool is_js() const { return state_.is_js; }
    void set_js(bool is_js) { state_.is_js = is_js; }

    /// Idle between requests, or with a request that has not come whole: the first to go when
    /// another connection needs room.
    bool is_waiting() const;

    /// Since when it waits, on Mongoose's clock; the longest waiting goes first.
    uint64_t waiting_since_ms() const { return state_.waiting_since_ms; }

private:
    enum class Stage : uint8_t {
        Head,       ///< Waits for a request.
        Body,       ///< The head was let in, and Mongoose gathers the rest.
        Streaming,  ///< A context takes the body as it comes.
        Replying,   ///< Until the last byte has left; the next request waits unparsed.
        Closing,
    };

    /// All zeros in a new connection.
    struct State {
        ConnectionContext* context;
        Stage stage;
        // Bits, for room in the connection's data area beside the file server's count.
        bool is_js : 1;
        bool client_wants_close : 1;
        bool has_unparsed_input : 1;
        bool is_head_begun : 1;  ///< A byte of the head has come since the turn began.
        uint64_t waiting_since_ms;
        uint64_t deadline_ms;  ///< For the head or the body, whatever trickles in.
    };

    void on_head(mg_http_message* msg, std::span<const HttpHandler> routes);
    void on_request(mg_http_message* msg, std::span<const HttpHandler> routes);
    void on_input();
    void wait_for_head(uint64_t now_ms);
    void time_out();
    void limit_unfinished_request();
    void run_context(uint64_t now_ms);
    void settle();
    void finish_reply();
    void detach();

    mg_connection* conn_;
    State& state_;
};
