#include "applications/services/device_name/cloud_name.h"

#include <cstring>

#include "lib/toolbox/json.h"

void CloudName::publish() {
    const JsonDocument body{cJSON_CreateObject()};
    cJSON_AddStringToObject(body, "name", name_.get().name);
    const JsonText text{cJSON_PrintUnformatted(body)};
    mqtt_publish(mqtt_, MqttQosAtLeastOnce, "state", text, strlen(text));
}

void CloudName::on_event(const MqttEvent& event) {
    if (event.type == MqttEventTypeStatusChanged &&
        event.status_changed.status == MqttStatusConnectedLinked) {
        linked_.raise();
    }
}
