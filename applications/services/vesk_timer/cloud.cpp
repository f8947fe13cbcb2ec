/*
 * Carries snapshots and profiles between the timer and MQTT, using the same topics both ways.
 * Arriving JSON is parsed into a local value and handed to the timer only if it is valid;
 * otherwise a warning is logged and the timer is left alone. Publishing turns the value into JSON
 * text and sends it.
 */
#include "applications/services/vesk_timer/cloud.h"

#include <cstring>

#include "applications/services/vesk_timer/engine.h"
#include "lib/toolbox/json.h"

namespace vesk_timer {

namespace {

// The same message may arrive more than once, which suits payloads that hold a whole state rather
// than a change.
constexpr MqttQos kQos = MqttQosAtLeastOnce;
constexpr char kSnapshotTopic[] = "vesk/snapshot";
// Indexed by `VeskTimerProfileId`, so the entries must keep the enum's order.
constexpr const char* vesk_timer_mqtt_topics[VeskTimerProfileIdMax] = {"vesk/profiles/vesk",
                                                                       "vesk/profiles/custom"};

// The view points into the message and is not a copy, so it must not outlive it.
std::string_view payload_of(const MqttMessage* message) {
    size_t size = 0;
    const void* data = mqtt_message_get_data(message, &size);
    return {static_cast<const char*>(data), size};
}

// These two run on the MQTT client's thread.

void on_snapshot(const MqttMessage* message, void* timer) {
    daxo_check(timer);
    const std::string_view text = payload_of(message);
    VeskTimerSnapshot snapshot;
    if (vesk_timer_snapshot_deserialize(&snapshot, text.data(), text.size())) {
        vesk_timer_set_snapshot(static_cast<VeskTimer*>(timer), &snapshot);
    } else {
        DAXO_LOG_W(kTag, "Invalid snapshot data");
    }
}

// The profile is a template argument because the callback's one context pointer already carries
// the timer.
template <VeskTimerProfileId Id>
void on_profile(const MqttMessage* message, void* timer) {
    daxo_check(timer);
    const std::string_view text = payload_of(message);
    VeskTimerProfile profile;
    if (vesk_timer_profile_deserialize(&profile, text.data(), text.size())) {
        vesk_timer_set_profile(static_cast<VeskTimer*>(timer), Id, &profile);
    } else {
        DAXO_LOG_W(kTag, "Invalid %s profile data", vesk_timer_get_profile_name(Id));
    }
}

}  // namespace

// The timer is kept as a bare pointer for the callbacks and must outlive the subscriptions.
void Cloud::subscribe(VeskTimer* timer) {
    mqtt_subscribe(mqtt_, kQos, kSnapshotTopic, on_snapshot, timer);
    mqtt_subscribe(mqtt_, kQos, vesk_timer_mqtt_topics[VeskTimerProfileIdVesk],
                   on_profile<VeskTimerProfileIdVesk>, timer);
    mqtt_subscribe(mqtt_, kQos, vesk_timer_mqtt_topics[VeskTimerProfileIdCustom],
                   on_profile<VeskTimerProfileIdCustom>, timer);
}

void Cloud::publish(const VeskTimerSnapshot& snapshot) {
    const JsonText text{vesk_timer_snapshot_serialize(&snapshot)};
    mqtt_publish(mqtt_, kQos, kSnapshotTopic, text, strlen(text));
}

void Cloud::publish(VeskTimerProfileId id, const VeskTimerProfile& profile) {
    const JsonText text{vesk_timer_profile_serialize(&profile)};
    mqtt_publish(mqtt_, kQos, vesk_timer_mqtt_topics[id], text, strlen(text));
}

}  // namespace vesk_timer
