#pragma once

#include <lwip/tcp.h>

#include <array>

#include "applications/services/cli_socket/telnet_input.h"
#include "lib/containers/pipe.h"
#include "lib/daxo/daxo.h"

/// Carries bytes between a TCP connection and a pipe side, never faster than either takes them.
/// Input passes through a telnet client's commands first.
///
/// Everything but `ended` and `has_pending_input` is for the IP stack's thread.
class CliConnection : daxo::Pinned {
public:
    /// Takes over the socket's callbacks at once, so that neither input nor a reset is missed.
    CliConnection(tcp_pcb* socket, PipeSide* pipe);

    /// Moves received bytes into the pipe, as far as it has room.
    void deliver_input();
    bool has_pending_input() const { return pending_input_ != nullptr || timing_mark_due_; }

    /// Sends what waits in the pipe, unless an earlier burst is still unacknowledged.
    void send_output();

    /// The pipe is broken: the connection ends once the last of its output is sent.
    void finish();

    /// Lets go of the socket and the pipe, after sending `farewell`.
    void close(std::string_view farewell = {});

    /// Released when the peer has gone, or `finish` is through.
    DaxoSemaphore* ended() const { return ended_; }

    /// "address:port" of the peer, as it was when the connection came.
    const char* peer() const { return peer_; }
    /// The same, or "NULL:0" once the socket is gone.
    const char* peer_if_connected() const { return socket_ ? peer_ : "NULL:0"; }

private:
    static constexpr size_t kChunkSize = 256;

    void on_received(pbuf* input);
    void on_acknowledged();
    void on_reset();
    bool queue_output();
    bool answer_timing_mark();

    tcp_pcb* socket_;
    PipeSide* pipe_;
    char peer_[sizeof("255.255.255.255:65535")];
    daxo::Semaphore ended_;

    pbuf* volatile pending_input_ = nullptr;
    TelnetInput telnet_;
    /// Answered once the shell has read all input before it, and the stack has room for the
    /// answer; what comes after it waits till then.
    volatile bool timing_mark_due_ = false;
    const size_t room_when_read_;

    /// Taken from the pipe, but not yet accepted by the stack.
    std::array<uint8_t, kChunkSize> chunk_;
    size_t chunk_size_ = 0;
    bool burst_outstanding_ = false;
    bool finishing_ = false;
};

/// Closes a socket that has no callbacks; `ERR_ABRT` if it had to be aborted.
err_t cli_socket_close(tcp_pcb* socket, std::string_view farewell);
