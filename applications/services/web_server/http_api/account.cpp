#include "applications/services/mqtt/mqtt.h"
#include "applications/services/web_server/connection_context.h"
#include "applications/services/web_server/http_api/modules.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr daxo::Milliseconds kPinTimeout = 3s;
constexpr size_t kPinLength = 4;

/// By `MqttStatus`.
constexpr const char* kStatusNames[] = {"error", "disconnected", "connected", "connected"};

/// A link request that waits for the cloud's PIN.
class MqttLinkContext : public ConnectionContext {
private:
    struct Pin {
        char code[kPinLength + 1];
        uint32_t expires_at;
    };

    void on_event(const MqttEvent& event) {
        if (event.type != MqttEventTypeLinkPinReceived) return;
        Pin pin{.expires_at = static_cast<uint32_t>(event.link_pin_received.expires_at)};
        std::string_view{event.link_pin_received.pin}.copy(pin.code, kPinLength);
        if (pin_.put(pin, 0ms)) wake();
    }

    void on_wakeup(mg_connection* conn) override {
        const auto pin = pin_.take(0ms);
        if (!pin) return;
        const daxo::String body{
            daxo_string_alloc_printf("{\"code\":%s,\"expires_at\":%" PRIu32 "}\n",
                                     http_json_quote(pin->code).c_str(), pin->expires_at)};
        http_reply_json(conn, 200, body.view(), HttpAfter::Close);
    }

    void on_timeout(mg_connection* conn) override {
        http_reply_error(conn, 503, "PIN request timeout", HttpAfter::Close);
    }

    daxo::Record<Mqtt> mqtt_{RECORD_MQTT};
    daxo::Queue<Pin> pin_{1};
    daxo::Subscription<MqttEvent> events_{mqtt_get_pubsub(mqtt_),
                                          daxo::bind<&MqttLinkContext::on_event>(this)};
};

void unlink_account(const HttpRequest& request, Mqtt* mqtt) {
    if (request.method != HttpMethodDelete) {
        return http_reply_other_method(request, HttpMethodDelete);
    }
    mqtt_unlink(mqtt);
    http_reply_ok(request.conn);
}

void link_account(const HttpRequest& request, Mqtt* mqtt) {
    const MqttStatus status = mqtt_get_status(mqtt);
    if (status != MqttStatusConnectedNotLinked) {
        const bool is_linked = status == MqttStatusConnectedLinked;
        return http_reply_error(request.conn, 400, is_linked ? "Already linked" : "Not connected");
    }
    http_attach<MqttLinkContext>(request).set_timeout(kPinTimeout);
    mqtt_request_link_pin(mqtt);
}

void get_info(const HttpRequest& request, Mqtt* mqtt) {
    const daxo::String id;
    const daxo::String email;
    const daxo::String user_id;
    MqttSessionInfo info{id, email, user_id};
    mqtt_get_session_info(mqtt, &info);
    if (!info.is_valid) return http_reply_json(request.conn, 200, "{\"linked\":false}\n");
    http_reply_jsonf(request.conn, "{\"linked\":true,\"id\":%s,\"email\":%s,\"user_id\":%s}\n",
                     http_json_quote(id.view()).c_str(), http_json_quote(email.view()).c_str(),
                     http_json_quote(user_id.view()).c_str());
}

void get_status(const HttpRequest& request, Mqtt* mqtt) {
    http_reply_jsonf(request.conn, "{\"status\":\"%s\"}\n", kStatusNames[mqtt_get_status(mqtt)]);
}

void get_backend(const HttpRequest& request, Mqtt* mqtt) {
    MqttConfig config;
    mqtt_get_config(mqtt, &config);
    const JsonText text{mqtt_config_serialize(&config)};
    if (!text) return http_reply_error(request.conn, 503, "Service Unavailable");
    http_reply_jsonf(request.conn, "%s\n", text.get());
}

void put_backend(const HttpRequest& request, Mqtt* mqtt) {
    MqttConfig config{};
    const std::string_view body = request.body();
    if (!mqtt_config_deserialize(&config, body.data(), body.size())) {
        return http_reply_error(request.conn, 400, "Malformed request");
    }
    if (!mqtt_set_config(mqtt, &config))
        return http_reply_error(request.conn, 400, "Invalid value");
    http_reply_ok(request.conn);
}

void backend(const HttpRequest& request, Mqtt* mqtt) {
    request.method == HttpMethodGet ? get_backend(request, mqtt) : put_backend(request, mqtt);
}

template <void (*Serve)(const HttpRequest&, Mqtt*)>
bool endpoint(HttpRequest& request) {
    if (!request.path.empty()) return false;
    Serve(request, daxo::Record<Mqtt>{RECORD_MQTT});
    return true;
}

constexpr HttpHandler api_account_handlers[] = {
    {"", HttpMethodAny, endpoint<unlink_account>},
    {"link", HttpMethodPost, endpoint<link_account>},
    {"info", HttpMethodGet, endpoint<get_info>},
    {"status", HttpMethodGet, endpoint<get_status>},
    {"backend", HttpMethodGet | HttpMethodPut, endpoint<backend>},
};

}  // namespace

bool http_api_account_callback(HttpRequest& request) {
    return http_handle_request(request, api_account_handlers);
}
