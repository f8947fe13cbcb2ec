#include "applications/services/mqtt/mqtt_config.h"

#include <algorithm>
#include <cstring>

#include "lib/daxo/core/check.h"
#include "lib/toolbox/json.h"

namespace {

constexpr char kUrlKey[] = "server_url";
constexpr char kCertTypeKey[] = "client_cert_type";
constexpr char kIgnoreKey[] = "ignore_server_cert";

constexpr std::string_view kCertTypeNames[MqttClientCertTypeMax] = {"default", "custom", "none"};

}  // namespace

bool mqtt_config_serialize_raw(const MqttConfig* config, cJSON* object) {
    daxo_check(config && object && config->client_cert_type < MqttClientCertTypeMax);
    cJSON_AddStringToObject(object, kUrlKey, config->server_url);
    cJSON_AddStringToObject(object, kCertTypeKey, kCertTypeNames[config->client_cert_type].data());
    cJSON_AddBoolToObject(object, kIgnoreKey, config->ignore_server_cert);
    return true;
}

bool mqtt_config_deserialize_raw(MqttConfig* config, const cJSON* object) {
    daxo_check(config);
    const char* url = cJSON_GetStringValue(cJSON_GetObjectItem(object, kUrlKey));
    const char* type_name = cJSON_GetStringValue(cJSON_GetObjectItem(object, kCertTypeKey));
    const cJSON* ignore = cJSON_GetObjectItem(object, kIgnoreKey);
    if (!url || strlen(url) > kMqttMaxUrlLength || !type_name || !cJSON_IsBool(ignore)) {
        return false;
    }
    const auto type = std::ranges::find(kCertTypeNames, type_name) - kCertTypeNames;
    if (type == MqttClientCertTypeMax) return false;

    *config = {.client_cert_type = static_cast<MqttClientCertType>(type),
               .ignore_server_cert = cJSON_IsTrue(ignore) != 0};
    strcpy(config->server_url, url);
    return true;
}

char* mqtt_config_serialize(const MqttConfig* config) {
    const JsonDocument object{cJSON_CreateObject()};
    mqtt_config_serialize_raw(config, object);
    return cJSON_PrintUnformatted(object);
}

bool mqtt_config_deserialize(MqttConfig* config, const char* json_text, size_t len) {
    // A configuration is one flat object.
    constexpr size_t kConfigDepth = 1;
    return mqtt_config_deserialize_raw(config, json_parse({json_text, len}, kConfigDepth));
}

bool mqtt_config_is_valid(const MqttConfig* config) {
    daxo_check(config);
    const std::string_view url{config->server_url,
                               strnlen(config->server_url, sizeof config->server_url)};
    return url.size() <= kMqttMaxUrlLength && config->client_cert_type < MqttClientCertTypeMax &&
           (url == kMqttDefaultServer || url.starts_with("mqtt://") || url.starts_with("mqtts://"));
}
