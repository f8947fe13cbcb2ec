/// The cloud link: one MQTT 5 connection, kept up while Wi-Fi is, and the account that the device
/// is linked to.
///
/// The calls wait for the service's thread. Subscription callbacks and event subscribers run on
/// that thread, so they must not make them: they copy what they need and post it to a `Mailbox`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "applications/services/mqtt/mqtt_config.h"

struct DaxoPubSub;
struct DaxoString;
struct Mqtt;
struct MqttSubscription;

/// A received message, valid during the subscription's callback only.
struct MqttMessage;

inline constexpr char RECORD_MQTT[] = "mqtt";

enum MqttStatus : uint8_t {
    MqttStatusError,  ///< A connection or its TLS could not be set up.
    MqttStatusNotConnected,
    MqttStatusConnectedNotLinked,
    MqttStatusConnectedLinked,
    MqttStatusMax,
};

enum MqttEventType : uint8_t {
    MqttEventTypeStatusChanged,
    MqttEventTypeLinkPinReceived,
    MqttEventTypeLinkDone,
    MqttEventTypeUnlinked,
};

struct MqttEventStatusChanged {
    MqttStatus status;
};

struct MqttEventLinkPinReceived {
    const char* pin;     ///< Valid during the subscriber's call only.
    int64_t expires_at;  ///< Unix seconds; 0 if the cloud did not say.
};

struct MqttEvent {
    MqttEventType type;
    union {
        MqttEventStatusChanged status_changed;
        MqttEventLinkPinReceived link_pin_received;
    };
};

enum MqttQos : uint8_t { MqttQosAtMostOnce, MqttQosAtLeastOnce, MqttQosExactlyOnce, MqttQosMax };

enum MqttPropertyType : uint8_t {
    MqttPropertyTypeExpiryInterval,  ///< An integer: seconds.
    MqttPropertyTypeResponseTopic,
    MqttPropertyTypeCorrelationData,
    MqttPropertyTypeMax,
};

struct MqttProperty {
    MqttPropertyType type;
    union {
        uint32_t integer;
        const char* string;
    } value;
    /// Bytes of the text. Correlation data is binary and may hold zeros, so it needs its size; 0
    /// takes the text up to its terminator.
    size_t string_size = 0;
};

/// The strings are the caller's; those that are null are left out.
struct MqttSessionInfo {
    DaxoString* session_id;
    DaxoString* email;
    DaxoString* user_id;
    bool is_valid;  ///< Whether the device is linked, connected or not.
};

using MqttSubscriptionCallback = void (*)(const MqttMessage* message, void* context);

MqttStatus mqtt_get_status(Mqtt* instance);

/// Carries `MqttEvent`.
DaxoPubSub* mqtt_get_pubsub(Mqtt* instance);

void mqtt_get_config(Mqtt* instance, MqttConfig* config);

/// Saves it and reconnects. False, with nothing changed, when it is invalid or cannot be saved.
bool mqtt_set_config(Mqtt* instance, const MqttConfig* config);

// The account

/// Asks the cloud for a PIN, which arrives as an event. False unless connected and not linked.
bool mqtt_request_link_pin(Mqtt* instance);

/// Forgets the account, and tells the cloud if it can be reached.
void mqtt_unlink(Mqtt* instance);

void mqtt_get_session_info(Mqtt* instance, MqttSessionInfo* info);

// Topics of the linked account: "sessions/<id>/up/v1/<topic>" and ".../down/v1/<topic>"

/// True means queued, not delivered. False unless connected and linked, and while 51200 bytes are
/// waiting to be sent. The data must not be empty.
bool mqtt_publish(Mqtt* instance, MqttQos qos, const char* topic, const void* data,
                  size_t data_size);
bool mqtt_publish_ex(Mqtt* instance, MqttQos qos, const char* topic, const void* data,
                     size_t data_size, const MqttProperty* props, uint32_t props_count);

/// Holds for every connection made while the device is linked, from now on.
MqttSubscription* mqtt_subscribe(Mqtt* instance, MqttQos qos, const char* topic,
                                 MqttSubscriptionCallback callback, void* context);

/// Costs a reconnect.
void mqtt_unsubscribe(Mqtt* instance, MqttSubscription* subscription);

/// The payload, without a terminator. `size` may be null.
const void* mqtt_message_get_data(const MqttMessage* message, size_t* size);

/// False when the property is absent or empty. A response topic is shortened to what `mqtt_publish`
/// takes; correlation data comes byte for byte, zeros included (the string's size counts them).
/// Asking for a property of the other kind stops the system.
bool mqtt_message_get_string_property(const MqttMessage* message, MqttPropertyType type,
                                      DaxoString* value);
bool mqtt_message_get_integer_property(const MqttMessage* message, MqttPropertyType type,
                                       uint32_t* value);
