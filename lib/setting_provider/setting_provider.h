/// Keeps a settings structure in a JSON file: {"version": 1, "values": {...}}.
///
///     struct LampSettings {
///         LampMode mode;
///         int level;
///         char name[32];
///     };
///
///     constexpr const char* kModeNames[] = {"auto", "manual"};
///     constexpr std::array kFields = {
///         setting::enumeration("mode", &LampSettings::mode, kModeNames, LampModeAuto),
///         setting::integer("level", &LampSettings::level, 50, setting::in_range<0, 100>),
///         setting::text("name", &LampSettings::name, "Lamp"),
///     };
///     constexpr auto kSettings = setting::root(kFields);
///
///     SettingProvider* provider = setting_provider_alloc("/data/settings.json", 1, nullptr, 0);
///     setting_provider_load(provider, &kSettings, &settings);
///
/// A provider has no lock: one thread uses it at a time. Its calls wait for the storage service.
#pragma once

#include <cstddef>

#include "lib/setting_provider/setting.h"
#include "lib/setting_provider/table.h"

struct SettingProvider;

/// The step that turns a document of the version before into `target_version`.
///
/// The callback loads with the old version's table and saves (or resets) with the new one. During
/// a migration those calls work on the document in memory; the file is written once, at the end.
struct SettingProviderMigration {
    int target_version;
    bool (*migrate_callback)(SettingProvider* provider);
};

/// Waits for the storage service. A "/data" path names the calling thread's application folder,
/// which is created. `settings_version` is 1 or more; `migrations` must outlive the provider.
SettingProvider* setting_provider_alloc(const char* file_path, int settings_version,
                                        const SettingProviderMigration* migrations,
                                        size_t migrations_count);

void setting_provider_free(SettingProvider* provider);

/// Sets every field of `value`: from the file, or to its default where the file has nothing valid.
/// An older file is migrated; an unusable or newer one gives all defaults. A file that needed any
/// of that is written back, with the keys that the table does not know. False only when that write
/// failed.
bool setting_provider_load(SettingProvider* provider, const SettingProviderSetting* setting,
                           void* value);

/// Writes `value` as a new file. False when the write fails, or when a field is invalid, in which
/// case the file is untouched.
bool setting_provider_save(SettingProvider* provider, const SettingProviderSetting* setting,
                           const void* value);

/// Writes a file of defaults, and stores them in `value` unless that is null. False when the write
/// fails.
bool setting_provider_reset(SettingProvider* provider, const SettingProviderSetting* setting,
                            void* value);

/// Loads from a text instead of the file. False, with `value` untouched, when it is no settings
/// document or cannot be migrated; false too, with `value` filled, when a field took its default.
/// Not for use during a migration.
bool setting_provider_load_document(SettingProvider* provider,
                                    const SettingProviderSetting* setting, const char* data,
                                    size_t size, void* value);

/// Saves to `data` instead of the file. False, with `data` untouched, when a field is invalid. Not
/// for use during a migration.
bool setting_provider_save_document(SettingProvider* provider,
                                    const SettingProviderSetting* setting, const void* value,
                                    DaxoString* data);

/// Whether every field of `value` passes its checks.
bool setting_provider_validate(const SettingProviderSetting* setting, const void* value);
