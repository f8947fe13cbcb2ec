/// The service's two files. They are in its data folder, so these calls are for its thread.
#pragma once

#include "applications/services/mqtt/mqtt_config.h"

struct MqttSettings {
    MqttConfig config;
};

struct MqttSavedState {
    char client_id[65];
    char session_id[65];
    char user_id[65];
    char email[65];
    char token[513];  ///< The account's credential: never logged or shown.
};

bool mqtt_settings_load(MqttSettings* settings);
bool mqtt_settings_save(const MqttSettings* settings);

bool mqtt_saved_state_load(MqttSavedState* state);
bool mqtt_saved_state_save(const MqttSavedState* state);

/// Forgets the account, takes a new client id, and saves that.
bool mqtt_saved_state_reset(MqttSavedState* state);

/// Whether the device is linked: no field is empty.
bool mqtt_saved_state_is_valid(const MqttSavedState* state);
