/*
 * Wraps the MQTT service for the account app. Questions about state, link and address go to the
 * service at the time of the call and nothing is cached, while on_mqtt turns the service's events
 * into calls of one callback. A helper shortens an address for display.
 */
#include "applications/settings/account_settings/account_model.h"

#include <cstring>

AccountModel::AccountModel(AccountModelEventCallback callback, void* context)
    : callback_(callback), context_(context) {
    // A model without a callback serves for questions alone. It must not subscribe, because
    // on_mqtt calls callback_ without testing it.
    if (callback) events_.emplace(mqtt_get_pubsub(mqtt_), daxo::bind<&AccountModel::on_mqtt>(this));
}

AccountModelState AccountModel::state() const {
    switch (mqtt_get_status(mqtt_)) {
    case MqttStatusConnectedLinked: return AccountModelStateConnectedLinked;
    case MqttStatusConnectedNotLinked: return AccountModelStateConnectedNotLinked;
    default: return AccountModelStateNotConnected;
    }
}

// Asks for the stored session and not for the connection, so the answer is separate from state().
bool AccountModel::is_linked() const {
    MqttSessionInfo info{};
    mqtt_get_session_info(mqtt_, &info);
    return info.is_valid;
}

void AccountModel::email(DaxoString* email) const {
    MqttSessionInfo info{};
    info.email = email;
    mqtt_get_session_info(mqtt_, &info);
}

void AccountModel::request_link_pin() {
    // A refusal is not told apart: it ends in the time-out, like a request that gets no answer.
    mqtt_request_link_pin(mqtt_);
}

/// On the MQTT thread.
void AccountModel::on_mqtt(const MqttEvent& event) {
    switch (event.type) {
    case MqttEventTypeStatusChanged:
        return callback_(AccountModelEventStateChange, nullptr, 0, context_);
    case MqttEventTypeLinkPinReceived: {
        // One spare zero byte keeps the code terminated: "123456" is cut to "1234", and a missing
        // code becomes an empty text.
        char pin[kAccountPinLength + 1] = {};
        if (event.link_pin_received.pin) {
            strncpy(pin, event.link_pin_received.pin, kAccountPinLength);
        }
        return callback_(AccountModelEventPinGot, pin, event.link_pin_received.expires_at,
                         context_);
    }
    case MqttEventTypeLinkDone: return callback_(AccountModelEventLinkDone, nullptr, 0, context_);
    case MqttEventTypeUnlinked: return callback_(AccountModelEventUnlinked, nullptr, 0, context_);
    }
}

void account_settings_get_short_email(const char* email, DaxoString* out) {
    const char* at = email ? strchr(email, '@') : nullptr;
    // With nothing before the "@" there is no first letter to show, so "@example.com" gives an
    // empty text too.
    if (!at || at == email) {
        daxo_string_reset(out);
        return;
    }
    daxo_string_printf(out, "%c...%s", email[0], at);
}
