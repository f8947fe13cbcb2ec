/*
 * Keeps the MQTT configuration and the linked account's state in two separate JSON files. Each
 * load or save opens a provider for its path and passes it on with a table that ties JSON keys to
 * struct fields. The configuration is one nested value that goes through a codec, while the state
 * is five plain strings. Nothing is cached here: callers own the structs, and a change to one
 * lasts only once it is saved.
 */
#include "applications/services/mqtt/settings.h"

#include <array>
#include <cinttypes>
#include <cstdio>

#include "lib/daxo/owned.h"
#include "lib/setting_provider/setting_provider.h"
#include "targets/k21/daxo_hal/daxo_hal_random.h"

namespace {

constexpr char kSettingsPath[] = "/data/settings.json";
constexpr char kStatePath[] = "/data/state.json";
constexpr int kVersion = 1;

struct ConfigCodec {
    static bool serialize(const MqttConfig& config, cJSON* object) {
        return mqtt_config_serialize_raw(&config, object);
    }

    static bool deserialize(const cJSON* item, MqttConfig& config) {
        // A config that parses but breaks the validity rules is refused just like one that does
        // not parse. The check runs second because it reads what the parse has filled in.
        return mqtt_config_deserialize_raw(&config, item) && mqtt_config_is_valid(&config);
    }
};

constexpr MqttConfig kDefaultConfig = {"default", MqttClientCertTypeDefault, false};

constexpr std::array kSettingsFields = {
    setting::raw<ConfigCodec>("config", &MqttSettings::config, kDefaultConfig),
};
constexpr auto kSettings = setting::root(kSettingsFields);

constexpr std::array kStateFields = {
    setting::text("client_id", &MqttSavedState::client_id, ""),
    setting::text("session_id", &MqttSavedState::session_id, ""),
    setting::text("user_id", &MqttSavedState::user_id, ""),
    setting::text("email", &MqttSavedState::email, ""),
    setting::text("token", &MqttSavedState::token, ""),
};
constexpr auto kState = setting::root(kStateFields);

auto open_provider(const char* path) {
    return daxo::Owned<SettingProvider, setting_provider_free>{
        setting_provider_alloc(path, kVersion, nullptr, 0)};
}

}  // namespace

bool mqtt_settings_load(MqttSettings* settings) {
    return setting_provider_load(open_provider(kSettingsPath), &kSettings, settings);
}

bool mqtt_settings_save(const MqttSettings* settings) {
    return setting_provider_save(open_provider(kSettingsPath), &kSettings, settings);
}

bool mqtt_saved_state_load(MqttSavedState* state) {
    return setting_provider_load(open_provider(kStatePath), &kState, state);
}

bool mqtt_saved_state_save(const MqttSavedState* state) {
    return setting_provider_save(open_provider(kStatePath), &kState, state);
}

// The struct is changed before the save, so on false the caller already holds the new id while the
// write has failed.
bool mqtt_saved_state_reset(MqttSavedState* state) {
    *state = {};
    // Zero padding gives each number eight digits, so 0x1 with 0x23 and 0x12 with 0x3 stay
    // different ids. With the prefix that is 24 characters, well within the field's 65 bytes.
    snprintf(state->client_id, sizeof state->client_id, "zelpora-%08" PRIx32 "%08" PRIx32,
             daxo_hal_random_get(), daxo_hal_random_get());
    return mqtt_saved_state_save(state);
}

bool mqtt_saved_state_is_valid(const MqttSavedState* state) {
    return *state->client_id && *state->session_id && *state->user_id && *state->email &&
           *state->token;
}
