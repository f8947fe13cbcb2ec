// The cloud's way to the local API: raw HTTP requests on the session topic "http-request", replayed
// against the local server as a client at the loopback address, their raw responses published to
// the topic that each request names.
#include <mongoose.h>

#include <atomic>
#include <deque>
#include <string>

#include "applications/services/mqtt/http_proxy/request_check.h"
#include "applications/services/mqtt/mqtt.h"
#include "applications/services/network/network.h"
#include "lib/daxo/daxo.h"

struct MqttHttpProxySrv;

namespace {

constexpr char kTag[] = "MqttHttpProxy";
constexpr char kRequestTopic[] = "http-request";
constexpr char kLocalServer[] = "http://127.0.0.1:80";
constexpr std::string_view kRefusal = "HTTP/1.1 422 Unprocessable Entity\r\n\r\n";
static_assert(kRefusal.size() == 37);
/// For a request that is not replayed for want of room, as the local server answers when busy:
/// the cloud may send it again.
constexpr std::string_view kBusy = "HTTP/1.1 508 Resource Limit Reached\r\n\r\n";
/// For a response that the broker would not take whole.
constexpr std::string_view kTooLarge = "HTTP/1.1 502 Bad Gateway\r\n\r\n";

constexpr daxo::Milliseconds kPollTime = 1000ms;
constexpr daxo::Milliseconds kResponseTimeout = 5000ms;

/// Requests that wait for their replay, the one under way included, and their bytes. They are
/// replayed one at a time, in order, so that the cloud never takes more than one of the local
/// server's connections; those that find no room are answered busy at once.
constexpr uint32_t kReplayBacklog = 128;
constexpr size_t kReplayBacklogBytes = 64 * 1024;

/// Arrived requests that wait for the proxy's thread, those to be answered busy included. A burst
/// beyond even this cannot be answered without unbounded memory; those requests are dropped.
constexpr uint32_t kHandOverCapacity = 256;

/// What a response may take of the heap while it is gathered and published. Below Mongoose's limit
/// of a connection's input, which would drop the connection unanswered.
constexpr size_t kMaxResponseSize = 192 * 1024;
static_assert(kMaxResponseSize < MG_MAX_RECV_SIZE);

/// What waits for replay. Joined on the MQTT thread, left on the proxy's.
class Backlog {
public:
    bool join(size_t size) {
        if (count_ >= kReplayBacklog || bytes_ + size > kReplayBacklogBytes) return false;
        ++count_;
        bytes_ += size;
        return true;
    }

    void leave(size_t size) {
        --count_;
        bytes_ -= size;
    }

private:
    std::atomic<uint32_t> count_ = 0;
    std::atomic<size_t> bytes_ = 0;
};

struct MqttHttpProxyRequest {
    ~MqttHttpProxyRequest() {
        if (backlog) backlog->leave(data.capacity());
    }

    /// Whether the cloud waits for an answer: only with somewhere to send it, and a way to match
    /// it.
    bool needs_response() const { return !response_topic.empty() && !correlation_data.empty(); }

    std::string response_topic;    ///< Below the session's "up/v1/".
    std::string correlation_data;  ///< Bytes, zeros included.
    std::string data;              ///< The raw HTTP request.
    uint64_t start_ms;
    MqttHttpProxySrv* proxy;
    /// The backlog that counts this request; none for one that is only to be answered busy.
    Backlog* backlog = nullptr;
    bool is_answered = false;
};

std::string text_property(const MqttMessage* message, MqttPropertyType type) {
    const daxo::String value;
    if (!mqtt_message_get_string_property(message, type, value)) return {};
    return std::string{value.view()};
}

/// The part of a response that was declared: none if its body was cut short, as Mongoose hands
/// over what it has when the connection closes.
std::optional<std::string_view> whole_response(const mg_http_message& message) {
    mg_http_message head;
    if (mg_http_parse(message.message.buf, message.message.len, &head) <= 0) return {};
    if (head.body.len == SIZE_MAX || message.body.len < head.body.len) return {};
    return std::string_view{message.message.buf, head.head.len + head.body.len};
}

}  // namespace

struct MqttHttpProxySrv : daxo::Pinned {
    MqttHttpProxySrv() {
        mg_mgr_init(&mgr);
        daxo_check(mg_wakeup_init(&mgr));
        api_connection_id = mgr.conns->id;
    }

    [[noreturn]] void run() {
        mqtt_subscribe(mqtt, MqttQosExactlyOnce, kRequestTopic,
                       daxo::thunk<&MqttHttpProxySrv::on_message>, this);
        for (;;) {
            mg_mgr_poll(&mgr, kPollTime.count());
            while (const auto request = arrived_.take(0ms)) take(*request);
            replay_next();
        }
    }

private:
    // On the MQTT thread, which must not wait for this one: it copies, hands over and wakes it.
    // Beyond the backlog only what is needed to answer is kept.
    void on_message(const MqttMessage* message) {
        size_t size = 0;
        const void* data = mqtt_message_get_data(message, &size);
        auto* request = new MqttHttpProxyRequest{
            .response_topic = text_property(message, MqttPropertyTypeResponseTopic),
            .correlation_data = text_property(message, MqttPropertyTypeCorrelationData),
            .start_ms = mg_millis(),
            .proxy = this,
        };
        if (memmgr_can_allocate(size + 1)) {
            request->data.assign(static_cast<const char*>(data), size);
            if (backlog_.join(request->data.capacity())) {
                request->backlog = &backlog_;
            } else {
                request->data = {};
            }
        }
        if (!arrived_.put(request, 0ms)) {
            delete request;
            return DAXO_LOG_E(kTag, "Too many requests, one dropped");
        }
        mg_wakeup(&mgr, api_connection_id, "", 0);
    }

    void take(MqttHttpProxyRequest* request) {
        if (!request->backlog) {
            DAXO_LOG_W(kTag, "Too many requests, one refused");
            return answer(request, kBusy);
        }
        std::string_view forwarded;
        if (!mqtt_http_proxy_request_is_valid(request->data, &forwarded)) {
            DAXO_LOG_E(kTag, "Bad request");
            return answer(request, kRefusal);
        }
        request->data.resize(forwarded.size());
        waiting_.push_back(request);
    }

    void replay_next() {
        while (!replaying_ && !waiting_.empty()) {
            MqttHttpProxyRequest* request = waiting_.front();
            waiting_.pop_front();
            if (mg_millis() - request->start_ms >= uint64_t(kResponseTimeout.count())) {
                // Its time went by in the backlog; the cloud may send it again.
                DAXO_LOG_E(kTag, "HTTP timeout");
                answer(request, kBusy);
                continue;
            }
            if (!mg_http_connect(&mgr, kLocalServer, on_event, request)) {
                DAXO_LOG_E(kTag, "Failed to process request");
                answer(request, kRefusal);
                continue;
            }
            replaying_ = request;
        }
    }

    void answer(MqttHttpProxyRequest* request, std::string_view response) {
        publish(*request, response);
        delete request;
    }

    bool publish(const MqttHttpProxyRequest& request, std::string_view response) {
        if (!request.needs_response()) return true;
        const MqttProperty correlation{MqttPropertyTypeCorrelationData,
                                       {.string = request.correlation_data.data()},
                                       request.correlation_data.size()};
        return mqtt_publish_ex(mqtt, MqttQosAtLeastOnce, request.response_topic.c_str(),
                               response.data(), response.size(), &correlation, 1);
    }

    static void on_event(mg_connection* conn, int event, void* data) {
        auto& request = *static_cast<MqttHttpProxyRequest*>(conn->fn_data);
        MqttHttpProxySrv& proxy = *request.proxy;
        switch (event) {
        case MG_EV_CONNECT: mg_send(conn, request.data.data(), request.data.size()); return;
        case MG_EV_ERROR:
            // Before the connection stood, the request was not served; after, the close follows.
            if (conn->is_connecting && !std::exchange(request.is_answered, true)) {
                DAXO_LOG_E(kTag, "Failed to process request");
                proxy.publish(request, kRefusal);
            }
            return;
        case MG_EV_READ:
            if (conn->recv.len <= kMaxResponseSize || request.is_answered) return;
            DAXO_LOG_E(kTag, "Response too large");
            request.is_answered = true;
            proxy.publish(request, kTooLarge);
            conn->is_closing = 1;
            return;
        case MG_EV_POLL:
            if (request.is_answered || *static_cast<uint64_t*>(data) - request.start_ms <
                                           uint64_t(kResponseTimeout.count())) {
                return;
            }
            DAXO_LOG_E(kTag, "HTTP timeout");
            request.is_answered = true;
            conn->is_draining = 1;
            return;
        case MG_EV_HTTP_MSG:
            return proxy.on_response(conn, request, *static_cast<mg_http_message*>(data));
        case MG_EV_CLOSE:
            DAXO_LOG_T(kTag, "HTTP connection closed");
            if (proxy.replaying_ == &request) proxy.replaying_ = nullptr;
            delete &request;
            return;
        }
    }

    void on_response(mg_connection* conn, MqttHttpProxyRequest& request,
                     const mg_http_message& message) {
        conn->is_draining = 1;
        if (std::exchange(request.is_answered, true)) return;
        const auto response = whole_response(message);
        if (!response) return DAXO_LOG_E(kTag, "Response cut short");
        DAXO_LOG_T(kTag, "HTTP response of %zu bytes", response->size());
        if (!publish(request, *response) && response->size() > kTooLarge.size()) {
            // Too large for the broker, or for the heap: the cloud learns that much.
            DAXO_LOG_E(kTag, "Response too large");
            publish(request, kTooLarge);
        }
    }

    daxo::Record<Mqtt> mqtt{RECORD_MQTT};
    mg_mgr mgr;
    unsigned long api_connection_id;
    daxo::Queue<MqttHttpProxyRequest*> arrived_{kHandOverCapacity};
    Backlog backlog_;
    std::deque<MqttHttpProxyRequest*> waiting_;
    MqttHttpProxyRequest* replaying_ = nullptr;
};

int32_t mqtt_http_proxy_srv(void*) {
    const NetworkThreadScope sockets;
    auto* proxy = new MqttHttpProxySrv;  // Services never end, and their stacks are small.
    proxy->run();
}
