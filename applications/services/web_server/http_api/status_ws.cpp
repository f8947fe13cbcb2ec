// The state stream over a WebSocket, to at most four local clients. A client asks for the stream
// with {"enable":true} and for the whole state with {"send":"all"}; each state message goes out as
// it came from the publisher, as one binary frame.

#include <mongoose.h>

#include <array>
#include <atomic>

#include "applications/services/state_publisher/state_publisher.h"
#include "applications/services/web_server/connection_context.h"
#include "applications/services/web_server/http_api/modules.h"
#include "applications/services/web_server/web_server.h"
#include "applications/services/web_server/websocket.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "StatusStream";

constexpr size_t kMaxClients = 4;
constexpr uint32_t kQueueSize = 8;
constexpr uint32_t kPauseAbove = 5;  ///< Queued frames above which the publisher holds back.
constexpr uint32_t kResumeAtMost = 2;
constexpr uint64_t kHeartbeatMs = 10000;
constexpr uint64_t kBadRequestLogPeriodMs = 1000;

/// What may wait unsent in the connection before frames stay in the queue. A client that stops
/// reading would otherwise grow the buffer until the heap is gone, and never be paused.
constexpr size_t kMaxUnsent = 16 * 1024;

/// How often a client whose buffer is full is looked at again.
constexpr daxo::Milliseconds kDrainPoll = 20ms;

constexpr uint32_t kFrameIntervalMs = 100;
constexpr RateLimiterLimit kRateLimit = {1000, 11};

enum ClientState : uint8_t {
    ClientStateHandshake,
    ClientStateActive,
    ClientStateRequestingPing,
    ClientStateWaitingPong,
    ClientStateInvalid,
};

struct StatusStreaming;

class Client final : public ConnectionContext {
public:
    Client(StatusStreaming& parent, size_t slot) : parent_(parent), slot_(slot) {}

private:
    ~Client() override;

    void on_open(mg_connection* conn) override;
    void on_message(mg_connection* conn, mg_ws_message* message) override;
    void on_wakeup(mg_connection* conn) override;
    void on_timeout(mg_connection* conn) override { on_wakeup(conn); }

    void on_text(std::string_view text);
    void note_bad_request();
    void set_enabled(bool enabled);
    void send_frames(mg_connection* conn);
    void on_heartbeat();
    void on_publish(const SharedByteArray_t* data);

    static void publish_callback(const SharedByteArray_t* data, void* context) {
        static_cast<Client*>(context)->on_publish(data);
    }
    static void heartbeat_callback(void* context) { static_cast<Client*>(context)->on_heartbeat(); }

    StatusStreaming& parent_;
    size_t slot_;
    std::atomic<ClientState> state_ = ClientStateHandshake;
    uint32_t skipped_ = 0;  ///< Messages that found the queue full since one last fitted.
    /// Set under the publisher's lock, so a resume that sees it comes after the pause.
    std::atomic<bool> is_paused_ = false;
    uint64_t bad_request_logged_ms_ = 0;
    uint32_t bad_requests_unlogged_ = 0;
    mg_timer* heartbeat_timer_ = nullptr;
    StatePublisherTransportHandle transport_handle_ = kStatePublisherNoTransport;
    daxo::Queue<const SharedByteArray_t*> queue_{kQueueSize};
};

/// Turned away: gets one error message and the close.
class RejectedClient final : public ConnectionContext {
    void on_open(mg_connection* conn) override;
};

struct StatusStreaming {
    std::array<bool, kMaxClients> taken{};
    daxo::Mutex client_alloc_mutex;
    StatePublisher* state_publisher = nullptr;

    /// A free slot's number, or `kMaxClients`.
    size_t take_slot() {
        daxo::Lock lock{client_alloc_mutex};
        size_t slot = 0;
        while (slot < kMaxClients && taken[slot]) ++slot;
        if (slot < kMaxClients) taken[slot] = true;
        return slot;
    }

    void free_slot(size_t slot) {
        daxo::Lock lock{client_alloc_mutex};
        taken[slot] = false;
    }
};

StatusStreaming* streaming;

Client::~Client() {
    if (transport_handle_ != kStatePublisherNoTransport) {
        state_publisher_del_transport(parent_.state_publisher, transport_handle_);
    }
    if (heartbeat_timer_) {
        mg_timer_free(&web_srv_get_mgr()->timers, heartbeat_timer_);
        mg_free(heartbeat_timer_);
    }
    while (const auto data = queue_.take(0ms)) shared_byte_array_release(*data);
    if (skipped_) DAXO_LOG_E(kTag, "Queue overflow, update skipped (%lu)", (unsigned long)skipped_);
    parent_.free_slot(slot_);
}

void Client::on_open(mg_connection* conn) {
    daxo_check(state_ == ClientStateHandshake);
    state_ = ClientStateActive;
    heartbeat_timer_ =
        mg_timer_add(conn->mgr, kHeartbeatMs, MG_TIMER_REPEAT, heartbeat_callback, this);
}

void Client::on_message(mg_connection* conn, mg_ws_message* message) {
    switch (message->flags & 0x0F) {
    case WEBSOCKET_OP_TEXT:
        if (state_ == ClientStateHandshake || state_ == ClientStateInvalid) {
            DAXO_LOG_W(kTag, "WS message in invalid client state");
        }
        on_text({message->data.buf, message->data.len});
        break;
    case WEBSOCKET_OP_PING:
        // Mongoose has answered it already.
        wake();
        break;
    case WEBSOCKET_OP_PONG:
        state_ = ClientStateActive;
        if (heartbeat_timer_) heartbeat_timer_->expire = mg_millis() + kHeartbeatMs;
        on_wakeup(conn);
        break;
    default: break;
    }
}

void Client::on_text(std::string_view text) {
    static constexpr JsonMember kMembers[] = {{"enable", JsonType::Bool},
                                              {"send", JsonType::String}};
    // A request is one flat object.
    constexpr size_t kRequestDepth = 1;
    const JsonDocument document = json_parse_whole(text, kRequestDepth);
    // Half of a message is not what its sender asked for.
    if (!cJSON_IsObject(document) || json_find_mistyped(document, kMembers)) {
        DAXO_LOG_E(kTag, "bad request");
        return;
    }
    const cJSON* enable = cJSON_GetObjectItemCaseSensitive(document, "enable");
    const cJSON* send = cJSON_GetObjectItemCaseSensitive(document, "send");
    bool acted = false;
    if (cJSON_IsBool(enable)) {
        set_enabled(cJSON_IsTrue(enable));
        acted = true;
    }
    if (cJSON_IsString(send) && std::string_view{send->valuestring} == "all" &&
        transport_handle_ != kStatePublisherNoTransport) {
        state_publisher_send_complete_snapshot(parent_.state_publisher, transport_handle_);
        acted = true;
    }
    if (!acted) note_bad_request();
}

// A line for each of a burst of them would hold this thread, and every other client, for as long
// as the log takes to write them: the rest of a second's are counted into the next line.
void Client::note_bad_request() {
    const uint64_t now = mg_millis();
    if (now - bad_request_logged_ms_ < kBadRequestLogPeriodMs && bad_request_logged_ms_ != 0) {
        ++bad_requests_unlogged_;
        return;
    }
    bad_request_logged_ms_ = now;
    if (bad_requests_unlogged_ == 0) return DAXO_LOG_E(kTag, "bad request");
    DAXO_LOG_E(kTag, "bad request (and %lu more)",
               (unsigned long)std::exchange(bad_requests_unlogged_, 0));
}

void Client::set_enabled(bool enabled) {
    const bool registered = transport_handle_ != kStatePublisherNoTransport;
    if (enabled && !registered) {
        transport_handle_ = state_publisher_add_transport(
            parent_.state_publisher, StatePublisherTransportClassWebSocket, kFrameIntervalMs,
            kRateLimit, publish_callback, this);
    } else if (!enabled && registered) {
        state_publisher_del_transport(parent_.state_publisher, transport_handle_);
        transport_handle_ = kStatePublisherNoTransport;
        is_paused_ = false;  // The next transport starts unpaused.
    }
}

// On the publisher's thread, with its transports lock held: so the transport cannot be deleted
// meanwhile, and this only queues. It never waits for room, as that would hold every other
// transport: a paused transport gets nothing, so a full queue means a client that does not read,
// and what does not fit is dropped, counted once each.
void Client::on_publish(const SharedByteArray_t* data) {
    daxo_check(state_ != ClientStateHandshake);
    shared_byte_array_retain(data);
    if (!queue_.put(data, 0ms)) {
        shared_byte_array_release(data);
        ++skipped_;
    } else {
        if (skipped_) {
            DAXO_LOG_E(kTag, "Queue overflow, update skipped (%lu)", (unsigned long)skipped_);
            skipped_ = 0;
        }
        if (daxo_message_queue_get_count(queue_) > kPauseAbove && !is_paused_.exchange(true)) {
            state_publisher_set_paused(parent_.state_publisher, transport_handle_, true);
        }
    }
    wake();
}

void Client::on_heartbeat() {
    if (state_ == ClientStateActive) {
        state_ = ClientStateRequestingPing;
    } else if (state_ == ClientStateWaitingPong) {
        state_ = ClientStateInvalid;
    } else {
        return;
    }
    wake();
}

void Client::on_wakeup(mg_connection* conn) {
    switch (state_) {
    case ClientStateActive: send_frames(conn); break;
    case ClientStateRequestingPing:
        state_ = ClientStateWaitingPong;
        mg_ws_send(conn, "", 0, WEBSOCKET_OP_PING);
        break;
    case ClientStateInvalid:
        websocket_close(conn, WebSocketCloseInternalError, "ping timeout");
        break;
    case ClientStateHandshake:
    case ClientStateWaitingPong: break;
    }
}

void Client::send_frames(mg_connection* conn) {
    while (conn->send.len < kMaxUnsent) {
        const auto data = queue_.take(0ms);
        if (!data) break;
        const std::span<const uint8_t> bytes = shared_byte_array_view(*data);
        mg_ws_send(conn, bytes.data(), bytes.size(), WEBSOCKET_OP_BINARY);
        shared_byte_array_release(*data);
    }
    const uint32_t queued = daxo_message_queue_get_count(queue_);
    // The rest goes as the client reads.
    if (queued) set_timeout(kDrainPoll);
    // Only a transport that was paused is resumed: the call takes the publisher's lock, which a
    // transport's publish may hold for a while, and this thread serves every client.
    if (transport_handle_ != kStatePublisherNoTransport && queued <= kResumeAtMost &&
        is_paused_.exchange(false)) {
        state_publisher_set_paused(parent_.state_publisher, transport_handle_, false);
    }
}

void RejectedClient::on_open(mg_connection* conn) {
    ByteArray_t message{};
    if (state_publisher_serialize_error_message(&message, KVZ_Error_Severity_FATAL,
                                                KVZ_Error_Cause_RESOURCE_LIMIT)) {
        mg_ws_send(conn, message.ptr, message.size, WEBSOCKET_OP_BINARY);
    }
    byte_array_clear(&message);
    websocket_close(conn, WebSocketCloseTryAgainLater, "no room for another client");
}

bool open_state_publisher() {
    if (streaming->state_publisher) return true;
    if (!daxo_record_exists(RECORD_STATE_PUBLISHER)) return false;
    streaming->state_publisher =
        static_cast<StatePublisher*>(daxo_record_open(RECORD_STATE_PUBLISHER));
    return true;
}

}  // namespace

void http_api_status_ws_start() {
    streaming = new StatusStreaming;
}

bool http_api_status_ws_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    daxo_check(streaming);

    size_t slot = kMaxClients;
    if (!open_state_publisher()) {
        DAXO_LOG_W(kTag, "State publisher is unavailable");
    } else if ((slot = streaming->take_slot()) == kMaxClients) {
        DAXO_LOG_W(kTag, "No available websockets");
    }
    if (slot < kMaxClients) {
        http_attach<Client>(request, *streaming, slot);
    } else {
        http_attach<RejectedClient>(request);
    }
    mg_ws_upgrade(request.conn, request.msg, "Access-Control-Allow-Origin: *\r\n");
    return true;
}
