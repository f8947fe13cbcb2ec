#include "lib/setting_provider/setting_provider.h"

#include <algorithm>
#include <span>

#include "lib/daxo/daxo.h"
#include "lib/setting_provider/fields.h"
#include "lib/toolbox/json_file.h"

namespace {

using setting::detail::kTag;

constexpr char kVersionKey[] = "version";
constexpr char kValuesKey[] = "values";
// The version's object and the values' own, and then the deepest table: an app's, whose groups
// nest four deep and whose place is an object of its own.
constexpr size_t kDocumentDepth = kJsonMaxDepth;

enum class Document {
    Current,
    Migrated,
    Unusable,
};

}  // namespace

struct SettingProvider {
    SettingProvider(const char* path, int version,
                    std::span<const SettingProviderMigration> migrations)
        : path_(path), migrations_(migrations), version_(version) {
        storage_common_resolve_path_and_ensure_app_directory(storage_, path_);
    }

    bool load(const SettingProviderSetting& root, void* value) {
        if (is_migrating()) {
            setting::detail::load_and_repair(values(), root, value);
            return true;
        }
        DAXO_LOG_T(kTag, "Loading, file: \"%s\"...", path());
        const Document document = read_file();
        if (document == Document::Unusable) start_document();
        const bool is_repaired = setting::detail::load_and_repair(values(), root, value);
        const JsonDocument loaded = std::move(root_);
        return (document == Document::Current && !is_repaired) || write_file(loaded);
    }

    bool save(const SettingProviderSetting& root, const void* value) {
        DAXO_LOG_T(kTag, "Saving, file: \"%s\"...", path());
        return replace([&] { return setting::detail::save(values(), root, value); });
    }

    bool reset(const SettingProviderSetting& root, void* value) {
        DAXO_LOG_T(kTag, "Resetting, file: \"%s\"...", path());
        return replace([&] {
            setting::detail::reset(values(), root, value);
            return true;
        });
    }

    bool load_text(const SettingProviderSetting& root, std::string_view text, void* value) {
        daxo_check(!is_migrating());
        const bool is_sound = adopt(json_parse(text, kDocumentDepth)) != Document::Unusable &&
                              !setting::detail::load_and_repair(values(), root, value);
        root_.reset();
        return is_sound;
    }

    bool save_text(const SettingProviderSetting& root, const void* value, DaxoString* text) {
        daxo_check(!is_migrating());
        start_document();
        const bool is_saved = setting::detail::save(values(), root, value);
        if (is_saved) daxo_string_set_str(text, JsonText{cJSON_Print(root_)});
        root_.reset();
        return is_saved;
    }

private:
    /// A call that finds a document in place comes from a migration step of an outer call.
    bool is_migrating() const { return root_ != nullptr; }

    const char* path() const { return path_.c_str(); }
    cJSON* version() const { return cJSON_GetObjectItem(root_, kVersionKey); }
    cJSON* values() const { return cJSON_GetObjectItem(root_, kValuesKey); }

    void start_document() {
        DAXO_LOG_T(kTag, "Resetting settings JSON structure...");
        root_.reset(cJSON_CreateObject());
        cJSON_AddNumberToObject(root_, kVersionKey, version_);
        cJSON_AddObjectToObject(root_, kValuesKey);
    }

    /// Lets `fill` make a new document, which goes to the file unless an outer call will write it.
    template <typename Fill>
    bool replace(Fill fill) {
        const bool stays_in_memory = is_migrating();
        start_document();
        const bool is_filled = fill();
        if (stays_in_memory) return is_filled;
        const JsonDocument filled = std::move(root_);
        return is_filled && write_file(filled);
    }

    Document read_file() {
        auto [status, root] = json_file_read(storage_, path(), kDocumentDepth);
        switch (status) {
        case JsonFileStatus::Ok:
        case JsonFileStatus::Invalid: return adopt(std::move(root));
        case JsonFileStatus::CannotOpen:
            DAXO_LOG_W(kTag, "Failed to open file for read: \"%s\".", path());
            break;
        case JsonFileStatus::Empty: DAXO_LOG_W(kTag, "File is empty: \"%s\".", path()); break;
        case JsonFileStatus::TransferFailed:
            DAXO_LOG_W(kTag, "Failed to read file: \"%s\".", path());
            break;
        }
        return Document::Unusable;
    }

    bool write_file(const cJSON* document) const {
        const JsonFileStatus status = json_file_write(storage_, path(), document);
        if (status == JsonFileStatus::CannotOpen) {
            DAXO_LOG_E(kTag, "Failed to open file for write: \"%s\".", path());
        } else if (status != JsonFileStatus::Ok) {
            DAXO_LOG_E(kTag, "Failed to write file: \"%s\".", path());
        }
        return status == JsonFileStatus::Ok;
    }

    /// Takes a parsed document, which may be null, and brings it to the current version.
    Document adopt(JsonDocument root) {
        root_ = std::move(root);
        if (!cJSON_IsObject(root_)) {
            DAXO_LOG_W(kTag, "Missing or invalid JSON root object.");
        } else if (!cJSON_IsNumber(version())) {
            DAXO_LOG_W(kTag, "Missing or invalid \"version\" field.");
        } else if (!cJSON_IsObject(values())) {
            DAXO_LOG_W(kTag, "Missing or invalid \"values\" field.");
        } else {
            return migrate(version()->valueint);
        }
        return Document::Unusable;
    }

    Document migrate(int stored) {
        if (stored == version_) {
            DAXO_LOG_T(kTag, "Version is up to date: v.%d...", stored);
            return Document::Current;
        }
        if (stored > version_) {
            DAXO_LOG_W(kTag, "Stored version: v%d is newer than supported: v.%d.", stored,
                       version_);
            return Document::Unusable;
        }
        for (int from = stored; from < version_; ++from) {
            const int to = from + 1;
            const auto step =
                std::ranges::find(migrations_, to, &SettingProviderMigration::target_version);
            if (step == migrations_.end()) {
                DAXO_LOG_W(kTag, "Missing migration from: v.%d to: v.%d.", from, to);
                return Document::Unusable;
            }
            DAXO_LOG_D(kTag, "Migrating from: v.%d to: v.%d...", from, to);
            if (!step->migrate_callback(this)) {
                DAXO_LOG_W(kTag, "Migration from: v.%d to: v.%d failed.", from, to);
                return Document::Unusable;
            }
        }
        cJSON_SetNumberHelper(version(), version_);
        return Document::Migrated;
    }

    daxo::Record<Storage> storage_{RECORD_STORAGE};
    daxo::String path_;
    std::span<const SettingProviderMigration> migrations_;
    int version_;
    JsonDocument root_;  ///< Null between calls.
};

SettingProvider* setting_provider_alloc(const char* file_path, int settings_version,
                                        const SettingProviderMigration* migrations,
                                        size_t migrations_count) {
    daxo_check(file_path && settings_version >= 1 && (migrations || migrations_count == 0));
    return new SettingProvider(file_path, settings_version, {migrations, migrations_count});
}

void setting_provider_free(SettingProvider* provider) {
    daxo_check(provider);
    delete provider;
}

bool setting_provider_load(SettingProvider* provider, const SettingProviderSetting* setting,
                           void* value) {
    daxo_check(provider && setting && value);
    return provider->load(*setting, value);
}

bool setting_provider_save(SettingProvider* provider, const SettingProviderSetting* setting,
                           const void* value) {
    daxo_check(provider && setting && value);
    return provider->save(*setting, value);
}

bool setting_provider_reset(SettingProvider* provider, const SettingProviderSetting* setting,
                            void* value) {
    daxo_check(provider && setting);
    return provider->reset(*setting, value);
}

bool setting_provider_load_document(SettingProvider* provider,
                                    const SettingProviderSetting* setting, const char* data,
                                    size_t size, void* value) {
    daxo_check(provider && setting && data && value);
    return provider->load_text(*setting, {data, size}, value);
}

bool setting_provider_save_document(SettingProvider* provider,
                                    const SettingProviderSetting* setting, const void* value,
                                    DaxoString* data) {
    daxo_check(provider && setting && value && data);
    return provider->save_text(*setting, value, data);
}

bool setting_provider_validate(const SettingProviderSetting* setting, const void* value) {
    daxo_check(setting && value);
    return setting::detail::validate(*setting, value);
}
