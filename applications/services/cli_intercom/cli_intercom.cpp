#include "applications/services/cli_intercom/cli_intercom.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "applications/services/intercom/intercom.h"
#include "lib/cli/registry.h"
#include "lib/containers/pipe.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "CliIntercom";

constexpr size_t kLargestPayload = 63;
constexpr size_t kOutputBufferSize = 4096;
constexpr uint32_t kTxStackSize = 1024;
constexpr uint32_t kControlTimeoutMs = 100;
constexpr uint32_t kDataTimeoutMs = 2000;
/// No channel of the link receives during this wait.
constexpr uint32_t kRoomTimeoutMs = 20;

enum CliIntercomMessageType : uint8_t {
    CliIntercomMessageTypeSpawn,
    CliIntercomMessageTypeDisconnect,
    CliIntercomMessageTypeData,
};

/// On the link the payload is only as long as the header says.
struct [[gnu::packed]] Message {
    uint8_t length : 6;
    uint8_t type : 2;
    uint8_t payload[kLargestPayload];

    size_t size() const { return 1 + length; }
};
static_assert(sizeof(Message) == 64);

}  // namespace

struct CliIntercom {
    CliIntercom();

    void run() { loop_.run(); }
    CliIntercomSpawnStatus spawn(PipeSide* pipe, bool close_pipe_on_detach);
    void join(daxo::Reply<>& ended);

    daxo::Requests& requests() { return requests_; }

private:
    bool send(const Message& message, uint32_t timeout);
    void transmit();
    void on_record(const void* data, size_t size);
    void on_link_status(IntercomStatus status);
    void on_link_lost();
    void on_input(PipeSide*) { input_waits_.release(); }
    void on_room(PipeSide*) { drain_output(); }
    void on_output(DaxoEventLoopObject*) { drain_output(); }
    void on_broken(PipeSide*) { disconnect(); }
    void on_protocol_disconnect();
    void drain_output();
    void disconnect();

    daxo::Record<CliRegistry> cli_{RECORD_CLI};
    daxo::Record<Intercom> intercom_{RECORD_INTERCOM};
    daxo::EventLoop loop_;
    daxo::Requests requests_{loop_, 4};
    daxo::Wakeup protocol_disconnect_{loop_,
                                      daxo::bind<&CliIntercom::on_protocol_disconnect>(this)};
    daxo::Wakeup link_lost_{loop_, daxo::bind<&CliIntercom::on_link_lost>(this)};
    DaxoStreamBuffer* output_ = daxo_stream_buffer_alloc(kOutputBufferSize, 1);

    PipeSide* pipe_ = nullptr;
    bool close_pipe_on_detach_ = false;
    std::vector<daxo::Reply<>*> joiners_;

    daxo::Semaphore input_waits_;
    std::atomic<bool> tx_shutdown_ = false;
    daxo::Thread tx_thread_{"CliIntercomTx", kTxStackSize,
                            daxo::bind<&CliIntercom::transmit>(this)};

    IntercomChannel* channel_ = intercom_channel_open(intercom_, IntercomChannelIdCli,
                                                      daxo::thunk<&CliIntercom::on_record>, this);
    daxo::Subscription<IntercomStatus> link_status_{intercom_get_state(intercom_),
                                                    daxo::bind<&CliIntercom::on_link_status>(this)};
};

CliIntercom::CliIntercom() {
    daxo_event_loop_subscribe_stream_buffer(loop_, output_,
                                            DaxoEventLoopEventIn | DaxoEventLoopEventFlagEdge,
                                            daxo::thunk<&CliIntercom::on_output>, this);
}

bool CliIntercom::send(const Message& message, uint32_t timeout) {
    return intercom_tx(channel_, &message, message.size(), timeout) == message.size();
}

CliIntercomSpawnStatus CliIntercom::spawn(PipeSide* pipe, bool close_pipe_on_detach) {
    DAXO_LOG_D(kTag, "ApiSpawn");
    if (pipe_) return CliIntercomSpawnStatusChannelTaken;

    pipe_ = pipe;
    close_pipe_on_detach_ = close_pipe_on_detach;
    pipe_attach_to_event_loop(pipe, loop_);
    pipe_set_callback_context(pipe, this);
    pipe_set_data_arrived_callback(pipe, daxo::thunk<&CliIntercom::on_input>,
                                   DaxoEventLoopEventFlagEdge);
    pipe_set_space_freed_callback(pipe, daxo::thunk<&CliIntercom::on_room>,
                                  DaxoEventLoopEventFlagEdge);
    // By level, so that a pipe that is broken already is noticed too.
    pipe_set_broken_callback(pipe, daxo::thunk<&CliIntercom::on_broken>, {});
    drain_output();

    // What was typed ahead must not overtake this record.
    const bool sent = send({.type = CliIntercomMessageTypeSpawn}, kControlTimeoutMs);
    tx_shutdown_ = !sent;
    tx_thread_.start();
    input_waits_.release();
    if (sent) return CliIntercomSpawnStatusOk;
    disconnect();
    return CliIntercomSpawnStatusTimeout;
}

void CliIntercom::join(daxo::Reply<>& ended) {
    DAXO_LOG_D(kTag, "ApiJoin");
    pipe_ ? joiners_.push_back(&ended) : ended.send();
}

void CliIntercom::transmit() {
    while (!tx_shutdown_) {
        const size_t size = std::min(pipe_bytes_available(pipe_), kLargestPayload);
        if (size == 0) {
            input_waits_.acquire();
            continue;
        }
        Message message{.type = CliIntercomMessageTypeData};
        message.length = pipe_receive(pipe_, message.payload, size);
        if (!send(message, kDataTimeoutMs) && !tx_shutdown_) {
            DAXO_LOG_E(kTag, "TX failed, disconnecting");
            return protocol_disconnect_.raise();
        }
    }
    send({.type = CliIntercomMessageTypeDisconnect}, kControlTimeoutMs);
}

void CliIntercom::on_record(const void* data, size_t size) {
    Message message{};
    memcpy(&message, data, std::min(size, sizeof(message)));
    const bool whole = size == message.size();
    if (whole && message.type == CliIntercomMessageTypeData) {
        const size_t kept =
            daxo_stream_buffer_send(output_, message.payload, message.length, kRoomTimeoutMs);
        if (kept < message.length)
            DAXO_LOG_W(kTag, "Dropped %zu bytes of output", message.length - kept);
    } else if (whole && message.type == CliIntercomMessageTypeDisconnect && message.length == 0) {
        protocol_disconnect_.raise();
    } else {
        DAXO_LOG_W(kTag, "Dropped a malformed record of %zu bytes", size);
    }
}

// Under the lock of the link's state, which its readers wait for: even a log line, which may wait
// for a busy log, is left to our own thread.
void CliIntercom::on_link_status(IntercomStatus status) {
    if (status >= IntercomStatusErrorSync) link_lost_.raise();
}

void CliIntercom::on_link_lost() {
    DAXO_LOG_W(kTag, "Intercom lost sync, signaling death");
    disconnect();
}

void CliIntercom::on_protocol_disconnect() {
    DAXO_LOG_D(kTag, "ProtocolDisconnect");
    drain_output();
    disconnect();
}

void CliIntercom::drain_output() {
    uint8_t chunk[2 * kLargestPayload];
    while (pipe_) {
        const size_t room = std::min(pipe_spaces_available(pipe_), sizeof(chunk));
        const size_t size = room ? daxo_stream_buffer_receive(output_, chunk, room, 0) : 0;
        if (size == 0) return;
        pipe_send(pipe_, chunk, size);
    }
}

void CliIntercom::disconnect() {
    if (!pipe_) return;
    tx_shutdown_ = true;
    input_waits_.release();
    tx_thread_.join();

    pipe_detach_from_event_loop(pipe_);
    if (close_pipe_on_detach_) pipe_close(pipe_);
    pipe_ = nullptr;

    // Read out, since a reset is refused while the link's thread waits for room.
    uint8_t chunk[kLargestPayload];
    while (daxo_stream_buffer_receive(output_, chunk, sizeof(chunk), 0) > 0) {
    }
    for (daxo::Reply<>* ended : std::exchange(joiners_, {})) ended->send();
}

CliIntercomSpawnStatus cli_intercom_spawn(CliIntercom* relay, PipeSide* pipe,
                                          bool close_pipe_on_detach) {
    daxo_check(relay && pipe);
    return relay->requests().call([&] { return relay->spawn(pipe, close_pipe_on_detach); });
}

void cli_intercom_join(CliIntercom* relay) {
    daxo_check(relay);
    daxo::Reply<> ended;
    relay->requests().post([relay, &ended] { relay->join(ended); });
    ended.wait();
}

int32_t cli_intercom_srv(void*) {
    auto* relay = new CliIntercom;
    daxo_record_create(RECORD_CLI_INTERCOM, relay);
    relay->run();
    return 0;
}
