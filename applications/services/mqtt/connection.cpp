#include "applications/services/mqtt/connection.h"

#include <algorithm>
#include <vector>

#include "applications/services/web_server/web_server.h"
#include "lib/config/product.h"
#include "lib/toolbox/hex.h"
#include "lib/version/version.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"
#include "targets/k21/mongoose/mongoose_dns.h"
#include "targets/k21/mongoose/mongoose_tls.h"

namespace {

constexpr auto& kTag = kMqttTag;

constexpr daxo::Milliseconds kPollTime = 1s;
constexpr daxo::Milliseconds kLongestReconnectDelay = 60s;
constexpr std::chrono::seconds kKeepAlive = 600s;
constexpr size_t kMaxPendingBytes = 51200;

/// A PUBLISH beside its topic, payload and properties: fixed header, lengths, packet id.
constexpr size_t kPublishOverhead = 5 + 2 + 2 + 4;
/// A property beside its value: its id, and a length or the width of an integer.
constexpr size_t kPropertyOverhead = 5;

constexpr uint8_t kProtocolVersion = 5;
constexpr uint8_t kReasonNotAuthorized = 0x87;

constexpr char kPresenceTopic[] = "presence";
constexpr char kOfflineMessage[] = R"({"status":"offline"})";

constexpr TlsClientCertInfo kClientCerts[MqttClientCertTypeMax] = {
    {TlsClientCertTypeDevice},
    {TlsClientCertTypeCustom, {"/assets/device.crt", "/assets/device.key"}},
    {TlsClientCertTypeNone},
};

uint64_t from_now(daxo::Milliseconds delay) {
    return mg_millis() + delay.count();
}

}  // namespace

MqttConnection::MqttConnection(const MqttConfig& config, MqttSavedState& saved_state,
                               daxo::Channel<MqttEvent>& events)
    : config_(config), saved_state_(saved_state), events_(events) {
    hex_bytes_to_string(daxo_hal_version_uid(), daxo_hal_version_uid_size(), device_serial_);
    mg_mgr_init(&manager_);
    daxo_check(mg_wakeup_init(&manager_));
    wakeup_id_ = manager_.conns->id;
}

void MqttConnection::poll() {
    const uint64_t before = mg_millis();
    const uint64_t until = std::min({before + kPollTime.count(), reconnect_at_.value_or(UINT64_MAX),
                                     ping_at_.value_or(UINT64_MAX)});
    mg_mgr_poll(&manager_, until > before ? until - before : 0);

    const uint64_t now = mg_millis();
    if (reconnect_at_ && now >= *reconnect_at_) open();
    if (ping_at_ && now >= *ping_at_) {
        ping_at_ = from_now(kKeepAlive);
        DAXO_LOG_D(kTag, "-> PING");
        mg_mqtt_ping(conn_);
    }
}

void MqttConnection::wake() {
    mg_wakeup(&manager_, wakeup_id_, "", 0);
}

void MqttConnection::set_wifi_up(bool is_up) {
    if (is_up && !is_wifi_up_ && !conn_) open();
    is_wifi_up_ = is_up;
}

void MqttConnection::reconnect() {
    if (!conn_) return;
    should_reconnect_now_ = true;
    close();
}

bool MqttConnection::publish(MqttScope scope, MqttQos qos, const char* name,
                             std::string_view payload, std::span<const MqttProperty> properties) {
    if (!is_usable(scope)) {
        DAXO_LOG_E(kTag, "Unable to publish: scope: %d, status: %d", scope, status_);
        return false;
    }
    if (conn_->send.len >= kMaxPendingBytes) {
        DAXO_LOG_W(kTag, "Dropping %zu bytes from topic '%s'", payload.size(), name);
        return false;
    }
    std::vector<mg_mqtt_prop> encoded(properties.size());
    std::ranges::transform(properties, encoded.begin(), mqtt_encode_property);
    const daxo::String topic = topic_path(scope, "up", name);
    // A broker closes the connection on a packet above its limit, so such a message is refused.
    size_t packet_size = kPublishOverhead + daxo_string_size(topic) + payload.size();
    for (const mg_mqtt_prop& property : encoded)
        packet_size += kPropertyOverhead + property.val.len;
    if (packet_size > max_packet_size_) {
        DAXO_LOG_W(kTag, "Dropping %zu bytes from topic '%s': the broker takes %zu", payload.size(),
                   name, max_packet_size_);
        return false;
    }
    // Without room for it the connection itself would be dropped.
    if (!memmgr_can_allocate(conn_->send.len + packet_size)) {
        DAXO_LOG_W(kTag, "Dropping %zu bytes from topic '%s': no room", payload.size(), name);
        return false;
    }
    const mg_mqtt_opts options = {
        .topic = mg_str(topic.c_str()),
        .message = mg_str_n(payload.data(), payload.size()),
        .qos = qos,
        .props = encoded.data(),
        .num_props = encoded.size(),
    };
    mg_mqtt_pub(conn_, &options);
    return !conn_->is_closing;  // As it is when the message found no memory.
}

MqttSubscription* MqttConnection::subscribe(MqttSubscription subscription) {
    MqttSubscription& added = subscriptions_.emplace_back(std::move(subscription));
    activate(added);
    return &added;
}

void MqttConnection::unsubscribe(MqttSubscription* subscription) {
    subscriptions_.remove_if([&](const MqttSubscription& each) { return &each == subscription; });
    reconnect();
}

const char* MqttConnection::url() const {
    const bool is_default = strcmp(config_.server_url, kMqttDefaultServer) == 0;
    return is_default ? product::kMqttBroker : config_.server_url;
}

daxo::String MqttConnection::topic_path(MqttScope scope, const char* direction,
                                        const char* name) const {
    const bool is_device = scope == MqttScopeDevice;
    return daxo::String{daxo_string_alloc_printf(
        "%s/%s/%s/v1/%s", is_device ? "devices" : "sessions",
        is_device ? device_serial_.c_str() : saved_state_.session_id, direction, name)};
}

bool MqttConnection::is_usable(MqttScope scope) const {
    if (status_ != MqttStatusConnectedLinked) {
        return status_ == MqttStatusConnectedNotLinked && scope == MqttScopeDevice;
    }
    // After an unlink the status lags until the connection has closed.
    return scope == MqttScopeDevice || mqtt_saved_state_is_valid(&saved_state_);
}

void MqttConnection::set_status(MqttStatus status) {
    if (std::exchange(status_, status) == status) return;
    events_.publish({.type = MqttEventTypeStatusChanged, .status_changed = {status}});
}

void MqttConnection::open() {
    reconnect_at_.reset();
    should_reconnect_now_ = false;
    mongoose_dns_init(&manager_);
    DAXO_LOG_D(kTag, "Connecting to %s ...", url());

    const daxo::String user{daxo_string_alloc_printf("Zelpora device %s", device_serial_.c_str())};
    const daxo::String will_topic = topic_path(MqttScopeDevice, "up", kPresenceTopic);
    mg_mqtt_prop no_will_delay = {.id = MQTT_PROP_WILL_DELAY_INTERVAL, .iv = 0};
    const mg_mqtt_opts options = {
        .user = mg_str(user.c_str()),
        .pass = mg_str(saved_state_.token),
        .client_id = mg_str(saved_state_.client_id),
        .topic = mg_str(will_topic.c_str()),
        .message = mg_str(kOfflineMessage),
        .qos = MqttQosAtLeastOnce,
        .version = kProtocolVersion,
        .keepalive = kKeepAlive.count(),
        .clean = true,
        .will_props = &no_will_delay,
        .num_will_props = 1,
    };
    conn_ = mg_mqtt_connect(&manager_, url(), &options, dispatch, this);
    if (!conn_) set_status(MqttStatusError);
}

// Until the broker has accepted, all that is queued is the login, which is out of date and must not
// leave without TLS.
void MqttConnection::close() {
    if (is_usable(MqttScopeDevice) && conn_->send.len > 0) {
        conn_->is_draining = true;
    } else {
        conn_->is_closing = true;
    }
}

void MqttConnection::activate(const MqttSubscription& subscription) {
    if (!is_usable(subscription.scope)) return;
    const daxo::String topic = topic_path(subscription.scope, "down", subscription.topic.c_str());
    DAXO_LOG_D(kTag, "Subscribing to %s", topic.c_str());
    const mg_mqtt_opts options = {.topic = mg_str(topic.c_str()), .qos = subscription.qos};
    mg_mqtt_sub(conn_, &options);
}

void MqttConnection::publish_online_message() {
    const daxo::String api_version;
    web_server_get_api_version_string(api_version);
    const daxo::String message{daxo_string_alloc_printf(
        R"({"firmware_version":"%s","api_version":"%s","status":"online"})",
        version_get_version(version_get()), api_version.c_str())};
    publish(MqttScopeDevice, MqttQosAtLeastOnce, kPresenceTopic, message.view());
}

void MqttConnection::dispatch(mg_connection* conn, int event, void* data) {
    auto& self = *static_cast<MqttConnection*>(conn->fn_data);
    switch (event) {
    case MG_EV_OPEN:  // Comes before `mg_mqtt_connect` returns, and so may others.
        self.conn_ = conn;
        return;
    case MG_EV_CONNECT: return self.on_tcp_connected();
    case MG_EV_TLS_HS: return DAXO_LOG_D(kTag, "TLS handshake done");
    case MG_EV_MQTT_OPEN: return self.on_connect_answered(*static_cast<uint8_t*>(data));
    case MG_EV_MQTT_CMD: return self.on_packet(*static_cast<mg_mqtt_message*>(data));
    case MG_EV_MQTT_MSG: return self.on_message({*static_cast<mg_mqtt_message*>(data)});
    case MG_EV_CLOSE: return self.on_closed();
    }
}

void MqttConnection::on_tcp_connected() {
    if (!mg_url_is_ssl(url())) return;
    const TlsConfig tls = {kClientCerts[config_.client_cert_type], config_.ignore_server_cert};
    if (mongoose_tls_init(conn_, url(), &tls)) return;
    close();
    set_status(MqttStatusError);
}

void MqttConnection::take_packet_limit(const mg_mqtt_message& packet) {
    max_packet_size_ = kMqttMaxPacketSize;
    mg_mqtt_prop property;
    auto& message = const_cast<mg_mqtt_message&>(packet);
    for (size_t at = 0; (at = mg_mqtt_next_prop(&message, &property, at)) > 0;) {
        if (property.id == MQTT_PROP_MAXIMUM_PACKET_SIZE && property.iv > 0) {
            max_packet_size_ = property.iv;
        }
    }
}

void MqttConnection::on_connect_answered(uint8_t code) {
    if (code != 0) return DAXO_LOG_E(kTag, "MQTT Connect error, code 0x%02X", code);
    DAXO_LOG_I(kTag, "MQTT Connected");
    set_status(mqtt_saved_state_is_valid(&saved_state_) ? MqttStatusConnectedLinked
                                                        : MqttStatusConnectedNotLinked);
    for (const MqttSubscription& subscription : subscriptions_) activate(subscription);
    ping_at_ = from_now(kKeepAlive);
    publish_online_message();
}

void MqttConnection::on_packet(const mg_mqtt_message& packet) {
    switch (packet.cmd) {
    case MQTT_CMD_CONNACK: return take_packet_limit(packet);
    case MQTT_CMD_SUBACK: return on_subscribe_answered(packet.dgram.buf[packet.dgram.len - 1]);
    case MQTT_CMD_PINGRESP: return DAXO_LOG_D(kTag, "<- PONG");
    case MQTT_CMD_PINGREQ: DAXO_LOG_D(kTag, "PING request received"); return mg_mqtt_pong(conn_);
    default: return DAXO_LOG_T(kTag, "MQTT CMD: %u", packet.cmd);
    }
}

void MqttConnection::on_subscribe_answered(uint8_t code) {
    DAXO_LOG_T(kTag, "MQTT SUBACK: 0x%02X", code);
    if (code < MqttQosMax) {
        reconnect_delay_ = kFirstReconnectDelay;
        return;
    }
    DAXO_LOG_E(kTag, "Failed to subscribe, reason: 0x%02X", code);
    if (code != kReasonNotAuthorized || !is_usable(MqttScopeSession)) return close();

    DAXO_LOG_W(kTag, "Outdated or invalid credentials, resetting");
    mqtt_saved_state_reset(&saved_state_);
    reconnect();
}

void MqttConnection::on_message(const MqttMessage& message) {
    const std::string_view name = message.name();
    for (const MqttSubscription& subscription : subscriptions_) {
        if (subscription.topic == name) subscription.callback(&message);
    }
    DAXO_LOG_T(kTag, "Message with QoS %u on %.*s", message.packet.qos,
               static_cast<int>(message.packet.topic.len), message.packet.topic.buf);
}

void MqttConnection::on_closed() {
    DAXO_LOG_W(kTag, "MQTT Connection closed");
    set_status(MqttStatusNotConnected);
    ping_at_.reset();
    conn_ = nullptr;
    if (!is_wifi_up_) return;
    if (should_reconnect_now_) return open();
    reconnect_at_ = from_now(reconnect_delay_);
    reconnect_delay_ = std::min<daxo::Milliseconds>(reconnect_delay_ * 2, kLongestReconnectDelay);
}
