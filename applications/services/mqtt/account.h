/// Linking the device to an account by PIN, and ending that link.
#pragma once

#include "applications/services/mqtt/connection.h"

/// For the service's thread only.
class MqttAccount : daxo::Pinned {
public:
    MqttAccount(MqttConnection& connection, MqttSavedState& saved_state,
                daxo::Channel<MqttEvent>& events);

    bool request_pin();
    void unlink_by_user();

private:
    void on_pin(const MqttMessage* message);
    void on_token(const MqttMessage* message);
    void on_gone();
    void unlink();

    MqttConnection& connection_;
    MqttSavedState& saved_state_;
    daxo::Channel<MqttEvent>& events_;
};
