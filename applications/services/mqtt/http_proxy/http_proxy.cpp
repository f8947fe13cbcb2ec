// The cloud's way to the local API: raw HTTP requests on the session topic "http-request", replayed
// against the local server as a client at the loopback address, their raw responses published to
// the topic that each request names.
#include <mongoose.h>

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

constexpr daxo::Milliseconds kPollTime = 1000ms;
constexpr daxo::Milliseconds kResponseTimeout = 5000ms;

/// Requests that have arrived and wait for the proxy's thread. More are refused, so that a burst
/// from the cloud costs a bounded amount of memory.
constexpr uint32_t kHandOverCapacity = 16;

/// Larger responses would not fit one cloud message; the connection ends without one.
constexpr size_t kMaxResponseSize = 64 * 1024;

struct MqttHttpProxyRequest {
    /// Whether the cloud waits for an answer: only with somewhere to send it, and a way to match
    /// it.
    bool needs_response() const { return !response_topic.empty() && !correlation_data.empty(); }

    std::string response_topic;    ///< Below the session's "up/v1/".
    std::string correlation_data;  ///< Bytes, zeros included.
    std::string data;              ///< The raw HTTP request.
    uint64_t start_ms;
    MqttHttpProxySrv* proxy;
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
            while (const auto request = arrived_.take(0ms))
                mqtt_http_proxy_process_request(*request);
        }
    }

private:
    // On the MQTT thread, which must not wait for this one: it copies, hands over and wakes it.
    void on_message(const MqttMessage* message) {
        size_t size = 0;
        const void* data = mqtt_message_get_data(message, &size);
        if (!memmgr_can_allocate(size + 1)) return DAXO_LOG_E(kTag, "No room for a request");
        auto* request = new MqttHttpProxyRequest{
            .response_topic = text_property(message, MqttPropertyTypeResponseTopic),
            .correlation_data = text_property(message, MqttPropertyTypeCorrelationData),
            .data = std::string(static_cast<const char*>(data), size),
            .start_ms = mg_millis(),
            .proxy = this,
        };
        if (!arrived_.put(request, 0ms)) {
            delete request;
            return DAXO_LOG_E(kTag, "Too many requests, one dropped");
        }
        mg_wakeup(&mgr, api_connection_id, "", 0);
    }

    void mqtt_http_proxy_process_request(MqttHttpProxyRequest* request) {
        std::string_view forwarded;
        if (!mqtt_http_proxy_request_is_valid(request->data, &forwarded)) {
            DAXO_LOG_E(kTag, "Bad request");
            return refuse(request);
        }
        if (mg_millis() - request->start_ms >= uint64_t(kResponseTimeout.count())) {
            DAXO_LOG_E(kTag, "HTTP timeout");
            delete request;
            return;
        }
        request->data.resize(forwarded.size());
        if (!mg_http_connect(&mgr, kLocalServer, on_event, request)) {
            DAXO_LOG_E(kTag, "Failed to process request");
            return refuse(request);
        }
    }

    void refuse(MqttHttpProxyRequest* request) {
        publish(*request, kRefusal);
        delete request;
    }

    void publish(const MqttHttpProxyRequest& request, std::string_view response) {
        if (!request.needs_response()) return;
        const MqttProperty correlation{MqttPropertyTypeCorrelationData,
                                       {.string = request.correlation_data.data()},
                                       request.correlation_data.size()};
        mqtt_publish_ex(mqtt, MqttQosAtLeastOnce, request.response_topic.c_str(), response.data(),
                        response.size(), &correlation, 1);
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
            if (conn->recv.len <= kMaxResponseSize) return;
            DAXO_LOG_E(kTag, "Response too large");
            request.is_answered = true;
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
        publish(request, *response);
    }

    daxo::Record<Mqtt> mqtt{RECORD_MQTT};
    mg_mgr mgr;
    unsigned long api_connection_id;
    daxo::Queue<MqttHttpProxyRequest*> arrived_{kHandOverCapacity};
};

int32_t mqtt_http_proxy_srv(void*) {
    const NetworkThreadScope sockets;
    auto* proxy = new MqttHttpProxySrv;  // Services never end, and their stacks are small.
    proxy->run();
}
