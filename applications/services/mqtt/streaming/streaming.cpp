// The state stream for the cloud: while a request on the session topic "stream-request" holds,
// each encoded state message goes to the topic that the request named.
#include <string>

#include "applications/services/gui/gui.h"
#include "applications/services/mqtt/mqtt.h"
#include "applications/services/mqtt/streaming/stream_request.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "MqttStreaming";
constexpr char kRequestTopic[] = "stream-request";
constexpr uint32_t kFrameIntervalMs = 500;
constexpr uint32_t kDefaultExpiryS = 60;

/// Requests waiting for the service's thread. The MQTT thread never waits for room: a request
/// that finds none takes the place of the last one, so the newest always counts.
constexpr size_t kQueueSize = 4;

enum MqttStreamingApiMessageType : uint8_t {
    MqttStreamingApiMessageTypeStart,
    MqttStreamingApiMessageTypeStop,
};

struct MqttStreamingApiMessage {
    MqttStreamingApiMessageType type;
    uint32_t expiry_interval;  ///< Seconds.
    std::string response_topic;
    std::string payload;
};

}  // namespace

struct MqttStreamingSrv : daxo::Pinned {
    MqttStreamingSrv() {
        mqtt_subscribe(mqtt, MqttQosAtLeastOnce, kRequestTopic,
                       daxo::thunk<&MqttStreamingSrv::on_request_message>, this);
    }

    void run() { event_loop.run(); }

private:
    bool is_streaming() const { return state_publisher_handle != kStatePublisherNoTransport; }

    // The MQTT thread.

    void on_request_message(const MqttMessage* message) {
        size_t size = 0;
        const auto* data = static_cast<const char*>(mqtt_message_get_data(message, &size));
        if (size == 0) return post({MqttStreamingApiMessageTypeStop});
        if (!memmgr_can_allocate(size + 1)) return DAXO_LOG_E(kTag, "No room for a request");

        MqttStreamingApiMessage start{MqttStreamingApiMessageTypeStart, kDefaultExpiryS};
        mqtt_message_get_integer_property(message, MqttPropertyTypeExpiryInterval,
                                          &start.expiry_interval);
        const daxo::String topic;
        if (mqtt_message_get_string_property(message, MqttPropertyTypeResponseTopic, topic)) {
            start.response_topic = topic.view();
        }
        start.payload.assign(data, size);
        post(std::move(start));
    }

    void on_mqtt_event(const MqttEvent& event) {
        if (event.type != MqttEventTypeStatusChanged ||
            event.status_changed.status != MqttStatusNotConnected) {
            return;
        }
        DAXO_LOG_E(kTag, "Connection lost");
        post({MqttStreamingApiMessageTypeStop});
    }

    void post(MqttStreamingApiMessage message) { api_queue.post(std::move(message)); }

    // The service's thread.

    void on_api_message(MqttStreamingApiMessage& message) {
        switch (message.type) {
        case MqttStreamingApiMessageTypeStart: return start(message);
        case MqttStreamingApiMessageTypeStop:
            timeout_timer.stop();
            stop();
            // Once logged, the stream sends nothing more.
            return DAXO_LOG_I(kTag, "Stop");
        }
        DAXO_LOG_E(kTag, "Invalid MqttStreamingApiMessageType value: %d", message.type);
    }

    void start(MqttStreamingApiMessage& message) {
        const RateLimiterLimit limit = parse_rate_limit(message.payload);
        if (is_streaming()) {
            state_publisher_set_rate_limit(state_publisher, state_publisher_handle, limit);
            if (!message.response_topic.empty()) set_topic(std::move(message.response_topic));
        } else if (message.response_topic.empty()) {
            return DAXO_LOG_E(kTag, "Empty response topic for a Start message");
        } else {
            DAXO_LOG_I(kTag, "Start");
            set_topic(std::move(message.response_topic));
            state_publisher_handle = state_publisher_add_transport(
                state_publisher, StatePublisherTransportClassMQTT, kFrameIntervalMs, limit,
                daxo::thunk<&MqttStreamingSrv::on_state_message>, this);
        }
        timeout_timer.start(mqtt_streaming_expiry(message.expiry_interval));
    }

    void on_timeout() {
        stop();
        DAXO_LOG_I(kTag, "Stop (timeout)");
    }

    void stop() {
        if (!is_streaming()) return;
        // First, and without the topic's lock, which the publisher's callback may be waiting for.
        state_publisher_del_transport(state_publisher, state_publisher_handle);
        state_publisher_handle = kStatePublisherNoTransport;
        set_topic({});
    }

    void set_topic(std::string topic) {
        const daxo::Lock lock{topic_lock};
        response_topic.swap(topic);
    }

    // The publisher's thread. The MQTT thread never waits for this one or for the publisher, so
    // waiting here for it to queue the message closes no cycle.
    void on_state_message(const SharedByteArray_t* data) {
        const daxo::Lock lock{topic_lock};
        if (response_topic.empty()) return DAXO_LOG_E(kTag, "Response topic is empty");
        const SharedByteArray_t* message = shared_byte_array_retain(data);
        const auto bytes = shared_byte_array_view(message);
        if (!bytes.empty()) {
            mqtt_publish(mqtt, MqttQosAtMostOnce, response_topic.c_str(), bytes.data(),
                         bytes.size());
        }
        shared_byte_array_release(message);
    }

    daxo::EventLoop event_loop;
    daxo::LoopTimer timeout_timer{event_loop, daxo::bind<&MqttStreamingSrv::on_timeout>(this)};
    daxo::Mailbox<MqttStreamingApiMessage> api_queue{
        event_loop, daxo::bind<&MqttStreamingSrv::on_api_message>(this),
        daxo::keep_first_and_newest(kQueueSize)};
    daxo::Record<Mqtt> mqtt{RECORD_MQTT};
    daxo::Record<Gui> gui{RECORD_GUI};
    daxo::Record<StatePublisher> state_publisher{RECORD_STATE_PUBLISHER};
    StatePublisherTransportHandle state_publisher_handle = kStatePublisherNoTransport;
    daxo::Mutex topic_lock;
    std::string response_topic;  ///< Below the session's "up/v1/"; empty without a stream.
    daxo::Subscription<MqttEvent> mqtt_events{mqtt_get_pubsub(mqtt),
                                              daxo::bind<&MqttStreamingSrv::on_mqtt_event>(this)};
};

int32_t mqtt_streaming_srv(void*) {
    auto* streaming = new MqttStreamingSrv;  // Services never end, and their stacks are small.
    streaming->run();
    return 0;
}
