#include "applications/services/mqtt/mqtt.h"

#include <atomic>

#include "applications/services/mqtt/account.h"
#include "applications/services/network/network.h"
#include "applications/services/wifi/wifi.h"

namespace {

constexpr uint32_t kRequestCapacity = 8;

}  // namespace

struct Mqtt {
    Mqtt() {
        mqtt_settings_load(&settings);
        mqtt_saved_state_load(&saved_state);
        if (!mqtt_saved_state_is_valid(&saved_state)) {
            DAXO_LOG_W(kMqttTag, "Saved state invalid, resetting");
            mqtt_saved_state_reset(&saved_state);
        }
    }

    [[noreturn]] void run() {
        const daxo::Record<Wifi> wifi{RECORD_WIFI};
        const daxo::Subscription<WifiInfo> wifi_changes{wifi_get_state(wifi),
                                                        daxo::bind<&Mqtt::on_wifi>(this)};
        for (;;) {
            if (wifi_was_down_.exchange(false)) connection.set_wifi_up(false);
            connection.set_wifi_up(wifi_is_up_);
            // Bounded, or eager callers would keep the network waiting. Each rings again.
            for (uint32_t served = 0; served < kRequestCapacity && requests_.serve(0ms);) ++served;
            connection.poll();
        }
    }

    /// Runs `function` on the service's thread, between two polls, and returns its result.
    template <typename Function>
    auto call(const Function& function) {
        daxo_check(daxo_thread_get_current_id() != thread_, "MQTT call from its own callback");
        daxo::Reply<decltype(function())> reply;
        requests_.post([&] {
            if constexpr (std::is_void_v<decltype(function())>) {
                function();
                reply.send();
            } else {
                reply.send(function());
            }
        });
        connection.wake();
        return reply.wait();
    }

    bool set_config(const MqttConfig& config) {
        const MqttSettings changed = {config};
        if (!mqtt_config_is_valid(&config) || !mqtt_settings_save(&changed)) return false;
        settings = changed;
        connection.reconnect();
        return true;
    }

    MqttSettings settings{};
    MqttSavedState saved_state{};
    daxo::Channel<MqttEvent> events;
    MqttConnection connection{settings.config, saved_state, events};
    MqttAccount account{connection, saved_state, events};

private:
    // On the Wi-Fi service's thread, which must not wait for ours.
    void on_wifi(const WifiInfo& info) {
        const bool is_up = info.state == WifiStateConnected;
        if (wifi_is_up_.exchange(is_up) == is_up) return;
        if (!is_up) wifi_was_down_ = true;
        connection.wake();
    }

    DaxoThreadId thread_ = daxo_thread_get_current_id();
    daxo::Requests requests_{kRequestCapacity};
    std::atomic<bool> wifi_is_up_ = false;
    std::atomic<bool> wifi_was_down_ = false;
};

MqttStatus mqtt_get_status(Mqtt* instance) {
    daxo_check(instance);
    return instance->call([&] { return instance->connection.status(); });
}

DaxoPubSub* mqtt_get_pubsub(Mqtt* instance) {
    daxo_check(instance);
    return instance->events.handle();
}

void mqtt_get_config(Mqtt* instance, MqttConfig* config) {
    daxo_check(instance && config);
    instance->call([&] { *config = instance->settings.config; });
}

bool mqtt_set_config(Mqtt* instance, const MqttConfig* config) {
    daxo_check(instance && config);
    return instance->call([&] { return instance->set_config(*config); });
}

bool mqtt_request_link_pin(Mqtt* instance) {
    daxo_check(instance);
    return instance->call([&] { return instance->account.request_pin(); });
}

void mqtt_unlink(Mqtt* instance) {
    daxo_check(instance);
    instance->call([&] { instance->account.unlink_by_user(); });
}

void mqtt_get_session_info(Mqtt* instance, MqttSessionInfo* info) {
    daxo_check(instance && info);
    instance->call([&] {
        const MqttSavedState& state = instance->saved_state;
        if (info->session_id) daxo_string_set_str(info->session_id, state.session_id);
        if (info->email) daxo_string_set_str(info->email, state.email);
        if (info->user_id) daxo_string_set_str(info->user_id, state.user_id);
        info->is_valid = mqtt_saved_state_is_valid(&state);
    });
}

bool mqtt_publish(Mqtt* instance, MqttQos qos, const char* topic, const void* data,
                  size_t data_size) {
    return mqtt_publish_ex(instance, qos, topic, data, data_size, nullptr, 0);
}

bool mqtt_publish_ex(Mqtt* instance, MqttQos qos, const char* topic, const void* data,
                     size_t data_size, const MqttProperty* props, uint32_t props_count) {
    daxo_check(instance && qos < MqttQosMax && topic && data && data_size > 0);
    daxo_check(props || props_count == 0);
    return instance->call([&] {
        return instance->connection.publish(MqttScopeSession, qos, topic,
                                            {static_cast<const char*>(data), data_size},
                                            {props, props_count});
    });
}

MqttSubscription* mqtt_subscribe(Mqtt* instance, MqttQos qos, const char* topic,
                                 MqttSubscriptionCallback callback, void* context) {
    daxo_check(instance && qos < MqttQosMax && topic && callback);
    return instance->call([&] {
        return instance->connection.subscribe({topic, MqttScopeSession, qos, {callback, context}});
    });
}

void mqtt_unsubscribe(Mqtt* instance, MqttSubscription* subscription) {
    daxo_check(instance && subscription);
    instance->call([&] { instance->connection.unsubscribe(subscription); });
}

int32_t mqtt_srv(void*) {
    const NetworkThreadScope sockets;
    auto* instance = new Mqtt;
    daxo_record_create(RECORD_MQTT, instance);
    instance->run();
}
