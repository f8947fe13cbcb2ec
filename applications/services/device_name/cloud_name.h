/// Tells the cloud the device's name.
#pragma once

#include "applications/services/device_name/device_name.h"
#include "applications/services/mqtt/mqtt.h"
#include "lib/daxo/daxo.h"

/// Waits for the cloud service, then publishes the name each time the link comes up.
class CloudName : daxo::Pinned {
public:
    CloudName(DaxoEventLoop* loop, const daxo::State<DeviceNameInfo>& name)
        : name_(name), linked_(loop, daxo::bind<&CloudName::publish>(this)) {}

    /// What cannot be sent now goes with the next connection.
    void publish();

private:
    // Our thread may be waiting for the MQTT thread, which this runs on.
    void on_event(const MqttEvent& event);

    const daxo::State<DeviceNameInfo>& name_;
    daxo::Wakeup linked_;
    daxo::Record<Mqtt> mqtt_{RECORD_MQTT};
    daxo::Subscription<MqttEvent> events_{mqtt_get_pubsub(mqtt_),
                                          daxo::bind<&CloudName::on_event>(this)};
};
