/// Messages and their properties, between our interface and Mongoose's.
#pragma once

#include <mongoose.h>

#include <string_view>

#include "applications/services/mqtt/mqtt.h"

inline constexpr char kMqttTag[] = "Mqtt";

struct MqttMessage {
    std::string_view payload() const;

    /// The topic behind "<root>/<id>/down/v1/"; all of it, and an error line, if it is not so.
    std::string_view name() const;

    mg_mqtt_message& packet;
};

/// The result points to the property's text.
mg_mqtt_prop mqtt_encode_property(const MqttProperty& property);
