/// The cloud link as the app sees it: whether it is connected and linked, to whom, and the pairing
/// code that links it.
#pragma once

#include <cstdint>
#include <optional>

#include "applications/services/mqtt/mqtt.h"
#include "lib/daxo/channel.h"
#include "lib/daxo/record.h"

enum AccountModelState : uint8_t {
    AccountModelStateNotConnected,  ///< Also when the connection failed.
    AccountModelStateConnectedNotLinked,
    AccountModelStateConnectedLinked,
};

enum AccountModelEvent : uint8_t {
    AccountModelEventStateChange,
    AccountModelEventPinGot,
    AccountModelEventPinTimeout,
    AccountModelEventLinkDone,
    AccountModelEventUnlinked,
};

inline constexpr size_t kAccountPinLength = 4;

/// On the MQTT thread: only post. The PIN, cut to four characters, is valid during the call only.
using AccountModelEventCallback = void (*)(AccountModelEvent event, const char* pin,
                                           int64_t expires_at, void* context);

class AccountModel : daxo::Pinned {
public:
    explicit AccountModel(AccountModelEventCallback callback = nullptr, void* context = nullptr);

    AccountModelState state() const;
    bool is_linked() const;
    void email(DaxoString* email) const;
    void unlink() { mqtt_unlink(mqtt_); }
    /// The answer comes as PinGot, or else as PinTimeout from `on_pin_timeout`.
    void request_link_pin();

private:
    void on_mqtt(const MqttEvent& event);

    daxo::Record<Mqtt> mqtt_{RECORD_MQTT};
    AccountModelEventCallback callback_;
    void* context_;
    std::optional<daxo::Subscription<MqttEvent>> events_;
};

/// "j...@example.com"; empty without an "@".
void account_settings_get_short_email(const char* email, DaxoString* out);
