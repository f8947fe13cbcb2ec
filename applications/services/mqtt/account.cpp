#include "applications/services/mqtt/account.h"

#include <algorithm>

#include "lib/toolbox/json.h"

namespace {

constexpr auto& kTag = kMqttTag;
constexpr char kEmptyObject[] = "{}";
// The cloud's answers about a link are flat objects.
constexpr size_t kAnswerDepth = 1;

/// Null unless the member is a string.
const char* text_of(const cJSON* object, const char* key) {
    return cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(object, key));
}

int64_t seconds_of(const cJSON* item) {
    constexpr double kLimit = 9e18;  // What lies beyond does not convert.
    return cJSON_IsNumber(item) ? std::clamp(item->valuedouble, -kLimit, kLimit) : 0;
}

template <size_t Size>
void store_cut(char (&field)[Size], std::string_view text) {
    field[text.copy(field, Size - 1)] = '\0';
}

}  // namespace

MqttAccount::MqttAccount(MqttConnection& connection, MqttSavedState& saved_state,
                         daxo::Channel<MqttEvent>& events)
    : connection_(connection), saved_state_(saved_state), events_(events) {
    connection.subscribe(
        {"link/otp", MqttScopeDevice, MqttQosExactlyOnce, daxo::bind<&MqttAccount::on_pin>(this)});
    connection.subscribe({"link/token", MqttScopeDevice, MqttQosExactlyOnce,
                          daxo::bind<&MqttAccount::on_token>(this)});
    connection.subscribe(
        {"gone", MqttScopeSession, MqttQosAtLeastOnce, daxo::bind<&MqttAccount::on_gone>(this)});
}

bool MqttAccount::request_pin() {
    return connection_.status() == MqttStatusConnectedNotLinked &&
           connection_.publish(MqttScopeDevice, MqttQosExactlyOnce, "link/request", kEmptyObject);
}

void MqttAccount::unlink_by_user() {
    DAXO_LOG_I(kTag, "Received unlink message from user");
    if (connection_.status() == MqttStatusConnectedLinked &&
        !connection_.publish(MqttScopeSession, MqttQosAtMostOnce, "unlink", kEmptyObject)) {
        DAXO_LOG_W(kTag, "Failed to send unlink message to cloud");
    }
    unlink();
}

void MqttAccount::on_pin(const MqttMessage* message) {
    const JsonDocument body = json_parse(message->payload(), kAnswerDepth);
    const char* pin = text_of(body, "code");
    if (!pin) return;
    DAXO_LOG_I(kTag, "Link PIN received");
    const int64_t expires_at = seconds_of(cJSON_GetObjectItemCaseSensitive(body, "expires_at"));
    events_.publish({.type = MqttEventTypeLinkPinReceived, .link_pin_received = {pin, expires_at}});
}

void MqttAccount::on_token(const MqttMessage* message) {
    const JsonDocument body = json_parse(message->payload(), kAnswerDepth);
    const char* session_id = text_of(body, "session_id");
    const char* token = text_of(body, "token");
    const char* email = text_of(body, "email");
    const char* user_id = text_of(body, "user_id");
    for (const char* text : {session_id, token, email, user_id}) {
        if (!text || !*text) return;
    }
    if (strlen(token) >= sizeof saved_state_.token) return;

    DAXO_LOG_I(kTag, "Link done!");
    store_cut(saved_state_.session_id, session_id);
    store_cut(saved_state_.user_id, user_id);
    store_cut(saved_state_.email, email);
    store_cut(saved_state_.token, token);
    mqtt_saved_state_save(&saved_state_);
    events_.publish({.type = MqttEventTypeLinkDone});
    connection_.reconnect();
}

void MqttAccount::on_gone() {
    DAXO_LOG_I(kTag, "Received unlink message from cloud");
    unlink();
}

void MqttAccount::unlink() {
    connection_.reconnect();
    mqtt_saved_state_reset(&saved_state_);
    events_.publish({.type = MqttEventTypeUnlinked});
}
