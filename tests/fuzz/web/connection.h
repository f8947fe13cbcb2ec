// One client's connection to the web server as Mongoose's socket loop drives it, with no socket
// under it: what the client sends arrives in reads of at most a given size, and what the server
// queues leaves at once.
#pragma once

#include <mongoose.h>

#include <cstdint>
#include <span>
#include <string>

namespace fuzz {

class WebConnection {
public:
    /// A connection just accepted by the server, whose events go to `handler` after Mongoose's
    /// HTTP protocol has seen them, as on a listening socket of `mg_http_listen`.
    WebConnection(mg_mgr& manager, mg_event_handler_t handler);
    /// The client hangs up, if the server has not closed first.
    ~WebConnection();

    /// The client sends `bytes`; the server reads them `read_size` at a time, when it reads.
    void send(std::span<const uint8_t> bytes, size_t read_size);

    /// Time passes for a connection on which nothing arrives.
    void wait(uint64_t ms);

    /// The loop turns, with no time passing, until the server has sent the whole of its reply to
    /// the last request, or has closed: a file that it serves leaves a buffer at a turn.
    void finish_reply();

    bool is_open() const { return conn_ != nullptr; }
    bool is_websocket() const { return conn_ && conn_->is_websocket; }

    /// All that the server has sent.
    const std::string& output() const { return output_; }

private:
    /// One turn of the loop, reading at most `bytes`; what it read.
    size_t turn(std::span<const uint8_t> bytes);

    bool is_replying() const;

    mg_connection* conn_;
    std::string output_;
};

}  // namespace fuzz
