/// The connection to the broker: connecting, backing off, subscribing and publishing.
#pragma once

#include <list>
#include <optional>
#include <span>
#include <string>

#include "applications/services/mqtt/message.h"
#include "applications/services/mqtt/settings.h"
#include "lib/daxo/daxo.h"

/// Whose topics: "devices/<serial>/..." or "sessions/<session id>/...".
enum MqttScope : uint8_t { MqttScopeDevice, MqttScopeSession };

struct MqttSubscription {
    std::string topic;
    MqttScope scope;
    MqttQos qos;
    daxo::Callback<void(const MqttMessage*)> callback;
};

/// For the service's thread only, `wake` aside.
/// The largest packet that the protocol can express.
inline constexpr size_t kMqttMaxPacketSize = 268435455 + 5;

class MqttConnection : daxo::Pinned {
public:
    /// Each connect uses what `config` and `saved_state` then hold.
    MqttConnection(const MqttConfig& config, MqttSavedState& saved_state,
                   daxo::Channel<MqttEvent>& events);

    /// Waits up to a second for the network or a timer, and handles what has happened.
    void poll();

    /// Ends that wait early, unless the network stack is out of memory. Any thread.
    void wake();

    void set_wifi_up(bool is_up);

    /// Closes the connection, if there is one, and opens another at once.
    void reconnect();

    MqttStatus status() const { return status_; }

    bool publish(MqttScope scope, MqttQos qos, const char* name, std::string_view payload,
                 std::span<const MqttProperty> properties = {});

    MqttSubscription* subscribe(MqttSubscription subscription);
    void unsubscribe(MqttSubscription* subscription);

private:
    /// A time of `mg_millis`; none while the timer is stopped.
    using Deadline = std::optional<uint64_t>;

    static constexpr daxo::Milliseconds kFirstReconnectDelay = 2s;

    const char* url() const;
    daxo::String topic_path(MqttScope scope, const char* direction, const char* name) const;
    bool is_usable(MqttScope scope) const;
    void set_status(MqttStatus status);

    void open();
    void close();
    void activate(const MqttSubscription& subscription);
    void publish_online_message();

    static void dispatch(mg_connection* conn, int event, void* data);
    void on_tcp_connected();
    void on_connect_answered(uint8_t code);
    void on_packet(const mg_mqtt_message& packet);
    void take_packet_limit(const mg_mqtt_message& packet);
    void on_subscribe_answered(uint8_t code);
    void on_message(const MqttMessage& message);
    void on_closed();

    const MqttConfig& config_;
    MqttSavedState& saved_state_;
    daxo::Channel<MqttEvent>& events_;

    daxo::String device_serial_;
    std::list<MqttSubscription> subscriptions_;
    mg_mgr manager_;
    unsigned long wakeup_id_;
    mg_connection* conn_ = nullptr;
    MqttStatus status_ = MqttStatusNotConnected;

    Deadline reconnect_at_;
    Deadline ping_at_;
    daxo::Milliseconds reconnect_delay_ = kFirstReconnectDelay;
    bool is_wifi_up_ = false;
    bool should_reconnect_now_ = false;
    /// The largest packet that the broker takes, as its CONNACK said; the protocol's own limit when
    /// it said nothing.
    size_t max_packet_size_ = kMqttMaxPacketSize;
};
