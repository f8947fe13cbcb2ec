/// lwIP's socket calls, as Mongoose makes them, over pipes in memory: the image has no network
/// stack. A stream socket that connects is joined to the one peer that the bench plays; datagram
/// sockets (a manager's wake-ups) reach each other by their bound ports. Nothing blocks: a select
/// reports what is ready at once, so that a wait passes in no time and the bench turns each side
/// in its turn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace bench {

/// One direction of a connection.
class Pipe {
public:
    /// What fits of `bytes`; how much that was.
    size_t write(std::span<const uint8_t> bytes);
    /// Up to `into.size()` bytes, oldest first; how many.
    size_t read(std::span<uint8_t> into);

    size_t size() const { return size_; }
    bool is_full() const { return size_ == bytes_.size(); }

private:
    std::array<uint8_t, 24 * 1024> bytes_;
    size_t size_ = 0;
};

/// The far end of the stream connection: what the client sent, and what it will receive.
struct PipePeer {
    Pipe to_peer;
    Pipe to_client;
    /// Whether a client has connected; its close clears it.
    bool is_connected = false;
};

PipePeer& pipe_peer();

}  // namespace bench
