/// The current values of one app's settings: one slot per field of its schema, kept by the settings
/// provider in "/ext/apps_data/jsrunner/<id>.settings.json".
///
/// A storage object belongs to one caller at a time and has no lock; two objects of one app work on
/// the same file, and the last save wins. Calls wait for the storage service.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/js_app/settings_schema.h"
#include "lib/setting_provider/setting.h"

struct DaxoString;
struct JsAppSettingsStorage;

/// A schema file larger than this is refused as invalid: it would be read whole.
inline constexpr size_t kJsAppSettingsSchemaMaxSize = 16 * 1024;

enum JsAppSettingsStorageStatus : uint8_t {
    JsAppSettingsStorageStatusOk,
    JsAppSettingsStorageStatusSchemaMissing,
    JsAppSettingsStorageStatusSchemaInvalid,
    JsAppSettingsStorageStatusStorageFailure,
    JsAppSettingsStorageStatusesCount,
};

/// Null unless the status is Ok. The values are not loaded yet.
JsAppSettingsStorage* js_app_settings_storage_alloc(const char* app_id,
                                                    JsAppSettingsStorageStatus* status);
void js_app_settings_storage_free(JsAppSettingsStorage* storage);

/// From the file; a missing, invalid or older one gives the defaults and is rewritten.
bool js_app_settings_storage_load(JsAppSettingsStorage* storage);
bool js_app_settings_storage_save(JsAppSettingsStorage* storage);
/// Every value back to its default, in memory and in the file.
bool js_app_settings_storage_reset(JsAppSettingsStorage* storage);

/// The values as a settings document, without touching the file. False when one cannot be written.
bool js_app_settings_storage_export(const JsAppSettingsStorage* storage, DaxoString* data);
/// Reads a settings document into the values, without touching the file. False when it is none, or
/// when a member was missing or invalid (such members take their defaults).
bool js_app_settings_storage_import(JsAppSettingsStorage* storage, const char* data, size_t size);

/// The Struct whose inner settings are the top-level fields.
const SettingProviderSetting* js_app_settings_storage_get_root(const JsAppSettingsStorage* storage);
/// The schema node and the value slot of a setting below the root; it is edited in place.
const JsAppSettingsNode* js_app_settings_storage_get_node(const SettingProviderSetting* setting);
void* js_app_settings_storage_get_value(const SettingProviderSetting* setting);
