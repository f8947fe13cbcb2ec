/// Which broker the device connects to, and how.
#pragma once

#include <cstddef>
#include <cstdint>

struct cJSON;

inline constexpr size_t kMqttMaxUrlLength = 64;

/// The `server_url` that stands for the product's own broker.
inline constexpr char kMqttDefaultServer[] = "default";

enum MqttClientCertType : uint8_t {
    MqttClientCertTypeDefault,  ///< The device's own, from the key store.
    MqttClientCertTypeCustom,   ///< device.crt and device.key in the service's assets folder.
    MqttClientCertTypeNone,
    MqttClientCertTypeMax,
};

struct MqttConfig {
    char server_url[kMqttMaxUrlLength + 1];
    MqttClientCertType client_cert_type;
    bool ignore_server_cert;
};

/// Compact JSON, which the caller frees (`JsonText`).
char* mqtt_config_serialize(const MqttConfig* config);

/// False unless the text is an object with all three members, of the right types, and the URL fits.
/// It does not judge the URL.
bool mqtt_config_deserialize(MqttConfig* config, const char* json_text, size_t len);

/// The same on a JSON object.
bool mqtt_config_serialize_raw(const MqttConfig* config, cJSON* object);
bool mqtt_config_deserialize_raw(MqttConfig* config, const cJSON* object);

/// The URL must be "default" or begin with "mqtt://" or "mqtts://".
bool mqtt_config_is_valid(const MqttConfig* config);
