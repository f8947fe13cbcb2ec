#include "applications/services/cli_socket/connection.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char kTag[] = "CliSocketClient";

/// In the stack's half seconds.
constexpr uint8_t kRetryInterval = 1;

// A peer whose reset was lost, as one is when the stack is short of buffers, says nothing more:
// only a probe, which it answers with a reset, ends the connection and with it the session.
constexpr uint32_t kProbeAfterSilenceMs = 4000;
constexpr uint32_t kProbeIntervalMs = 1000;
constexpr uint32_t kUnansweredProbes = 3;

CliConnection& connection_of(void* argument) {
    return *static_cast<CliConnection*>(argument);
}

}  // namespace

CliConnection::CliConnection(tcp_pcb* socket, PipeSide* pipe)
    : socket_(socket), pipe_(pipe), room_when_read_(pipe_spaces_available(pipe)) {
    snprintf(peer_, sizeof(peer_), "%s:%d", ipaddr_ntoa(&socket->remote_ip), socket->remote_port);
    tcp_nagle_disable(socket);
    ip_set_option(socket, SOF_KEEPALIVE);
    socket->keep_idle = kProbeAfterSilenceMs;
    socket->keep_intvl = kProbeIntervalMs;
    socket->keep_cnt = kUnansweredProbes;
    tcp_arg(socket, this);
    tcp_err(socket, [](void* self, err_t) { connection_of(self).on_reset(); });
    tcp_recv(socket, [](void* self, tcp_pcb*, pbuf* input, err_t) -> err_t {
        connection_of(self).on_received(input);
        return ERR_OK;
    });
    tcp_sent(socket, [](void* self, tcp_pcb*, uint16_t) -> err_t {
        connection_of(self).on_acknowledged();
        return ERR_OK;
    });
    const auto retry = [](void* self, tcp_pcb*) -> err_t {
        CliConnection& connection = connection_of(self);
        if (connection.timing_mark_due_) connection.deliver_input();
        if (connection.chunk_size_ > 0) connection.send_output();
        return ERR_OK;
    };
    tcp_poll(socket, retry, kRetryInterval);
}

void CliConnection::on_received(pbuf* input) {
    if (!input) {
        ended_.release();
    } else if (pending_input_) {
        pbuf_cat(pending_input_, input);
    } else {
        pending_input_ = input;
        deliver_input();
    }
}

void CliConnection::on_acknowledged() {
    burst_outstanding_ = false;
    if (timing_mark_due_) deliver_input();
    send_output();
}

void CliConnection::on_reset() {
    socket_ = nullptr;  // The stack has freed it.
    ended_.release();
}

void CliConnection::deliver_input() {
    while (socket_ && (pending_input_ || timing_mark_due_)) {
        if (timing_mark_due_) {
            if (pipe_spaces_available(pipe_) < room_when_read_) return;
            // Without room the answer waits for an acknowledgement or the poll: a lost one would
            // leave the client discarding all output for good.
            if (!answer_timing_mark()) return;
            timing_mark_due_ = false;
            continue;
        }
        const size_t room = std::min(pipe_spaces_available(pipe_), kChunkSize);
        if (room == 0) return;
        const auto* received = static_cast<const uint8_t*>(pending_input_->payload);
        std::array<uint8_t, kChunkSize> shell_bytes;
        size_t kept = 0;
        size_t taken = 0;
        bool answer = false;
        while (!answer && kept + TelnetInput::kMostBytes <= room && taken < pending_input_->len) {
            const TelnetInput::Result result = telnet_.feed(received[taken++]);
            std::copy_n(result.bytes.begin(), result.count, shell_bytes.begin() + kept);
            kept += result.count;
            answer = result.answer_timing_mark;
        }
        if (taken == 0) return;
        pipe_send(pipe_, shell_bytes.data(), kept);
        // Only this opens the peer's window again.
        tcp_recved(socket_, taken);
        pending_input_ = pbuf_free_header(pending_input_, taken);
        timing_mark_due_ = answer;
    }
}

/// The client shows no output until this comes: from then on, what it shows answers the input that
/// went before. False if the stack had no room for it.
bool CliConnection::answer_timing_mark() {
    const auto& answer = TelnetInput::kTimingMarkAnswer;
    if (tcp_write(socket_, answer.data(), answer.size(), TCP_WRITE_FLAG_COPY) != ERR_OK) {
        return false;
    }
    tcp_output(socket_);
    return true;
}

/// False if nothing was queued.
bool CliConnection::queue_output() {
    for (bool queued = false;; queued = true) {
        if (chunk_size_ == 0) {
            chunk_size_ =
                std::min<size_t>({pipe_bytes_available(pipe_), tcp_sndbuf(socket_), kChunkSize});
            if (chunk_size_ == 0) return queued;
            pipe_receive(pipe_, chunk_.data(), chunk_size_);
        }
        const uint8_t more = pipe_bytes_available(pipe_) > 0 ? TCP_WRITE_FLAG_MORE : 0;
        if (tcp_write(socket_, chunk_.data(), chunk_size_, TCP_WRITE_FLAG_COPY | more) != ERR_OK) {
            DAXO_LOG_E(kTag, "tcp_write error");
            return queued;
        }
        chunk_size_ = 0;
    }
}

void CliConnection::send_output() {
    if (!socket_) {
        DAXO_LOG_E(kTag, "Socket is null, not copying sh->cl");
        return;
    }
    if (socket_->state != ESTABLISHED) {
        DAXO_LOG_E(kTag, "%s not established: %d", peer_, socket_->state);
        return;
    }
    if (!burst_outstanding_ && queue_output()) {
        burst_outstanding_ = true;
        if (const err_t error = tcp_output(socket_)) {
            DAXO_LOG_W(kTag, "tcp_output error: %d (data still queued)", error);
        }
    }
    if (finishing_ && chunk_size_ == 0 && pipe_bytes_available(pipe_) == 0) ended_.release();
}

void CliConnection::finish() {
    finishing_ = true;
    send_output();
}

void CliConnection::close(std::string_view farewell) {
    if (pending_input_) {
        // Closing with input left unread would reset the connection and lose the last output.
        if (socket_) tcp_recved(socket_, pending_input_->tot_len);
        pbuf_free(pending_input_);
        pending_input_ = nullptr;
    }
    if (!socket_) return;
    tcp_arg(socket_, nullptr);
    tcp_err(socket_, nullptr);
    tcp_recv(socket_, nullptr);
    tcp_sent(socket_, nullptr);
    tcp_poll(socket_, nullptr, 0);
    cli_socket_close(std::exchange(socket_, nullptr), farewell);
}

err_t cli_socket_close(tcp_pcb* socket, std::string_view farewell) {
    if (!farewell.empty()) tcp_write(socket, farewell.data(), farewell.size(), TCP_WRITE_FLAG_COPY);
    const err_t error = tcp_close(socket);
    if (error == ERR_OK) return ERR_OK;
    DAXO_LOG_W(kTag, "tcp_close failed with err %d, aborting", error);
    tcp_abort(socket);
    return ERR_ABRT;
}
