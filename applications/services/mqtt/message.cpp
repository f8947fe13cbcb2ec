#include "applications/services/mqtt/message.h"

#include <optional>

#include "lib/daxo/daxo.h"

namespace {

struct PropertyRow {
    uint8_t id;
    bool is_text;
};

constexpr PropertyRow kProperties[MqttPropertyTypeMax] = {
    {MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, false},
    {MQTT_PROP_RESPONSE_TOPIC, true},
    {MQTT_PROP_CORRELATION_DATA, true},
};

const PropertyRow& row_of(MqttPropertyType type) {
    daxo_check(type < MqttPropertyTypeMax);
    return kProperties[type];
}

std::optional<mg_mqtt_prop> find_property(const MqttMessage& message, MqttPropertyType type) {
    mg_mqtt_prop property;
    for (size_t at = 0; (at = mg_mqtt_next_prop(&message.packet, &property, at)) > 0;) {
        if (property.id == row_of(type).id) return property;
    }
    return {};
}

}  // namespace

std::string_view MqttMessage::payload() const {
    std::string_view data{packet.data.buf, packet.data.len};
    // Before a payload of one byte or none, Mongoose does not take off the properties' length.
    if (packet.props_start == 0 && !data.empty()) data.remove_prefix(1);
    return data;
}

std::string_view MqttMessage::name() const {
    mg_str parts[4];
    if (mg_match(packet.topic, mg_str("*/*/down/v1/#"), parts)) return {parts[2].buf, parts[2].len};
    DAXO_LOG_E(kMqttTag, "Malformed topic path");
    return {packet.topic.buf, packet.topic.len};
}

mg_mqtt_prop mqtt_encode_property(const MqttProperty& property) {
    const PropertyRow& row = row_of(property.type);
    if (row.is_text) {
        const char* text = property.value.string;
        return {.id = row.id,
                .val = property.string_size ? mg_str_n(text, property.string_size) : mg_str(text)};
    }
    return {.id = row.id, .iv = property.value.integer};
}

const void* mqtt_message_get_data(const MqttMessage* message, size_t* size) {
    daxo_check(message);
    const std::string_view payload = message->payload();
    if (size) *size = payload.size();
    return payload.data();
}

bool mqtt_message_get_string_property(const MqttMessage* message, MqttPropertyType type,
                                      DaxoString* value) {
    daxo_check(message && value && row_of(type).is_text);
    const auto property = find_property(*message, type);
    if (!property || property->val.len == 0) return false;

    mg_str text = property->val;
    if (type == MqttPropertyTypeResponseTopic) {
        mg_str parts[3];
        if (mg_match(text, mg_str("sessions/*/up/v1/#"), parts)) {
            text = parts[1];
        } else {
            DAXO_LOG_E(kMqttTag, "Malformed response topic");
        }
    }
    // Byte by byte: correlation data is binary, and a copy as text would end at its first zero.
    daxo_string_reset(value);
    daxo_string_reserve(value, text.len);
    for (size_t at = 0; at < text.len; ++at) daxo_string_push_back(value, text.buf[at]);
    return true;
}

bool mqtt_message_get_integer_property(const MqttMessage* message, MqttPropertyType type,
                                       uint32_t* value) {
    daxo_check(message && value && !row_of(type).is_text);
    const auto property = find_property(*message, type);
    if (property) *value = property->iv;
    return property.has_value();
}
