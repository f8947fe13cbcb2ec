#include "lib/js_app/settings_storage.h"

#include <cJSON.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/setting_provider/setting_provider.h"

namespace {

constexpr char kTag[] = "JsAppSettingsStorage";
constexpr char kSchemaPathFormat[] = "/ext/user_assets/%s/appmeta/settings.json";
constexpr char kDataFolder[] = "/ext/apps_data/jsrunner";
constexpr char kValuesPathFormat[] = "/ext/apps_data/jsrunner/%s.settings.json";
constexpr size_t kSlotAlignment = 8;

constexpr size_t round_up(size_t size) {
    return (size + kSlotAlignment - 1) / kSlotAlignment * kSlotAlignment;
}

struct SettingContext {
    const JsAppSettingsNode* node;
    void* value;
};

const SettingContext& context_of(const SettingProviderSetting* setting) {
    daxo_check(setting && setting->context);
    return *static_cast<const SettingContext*>(setting->context);
}

size_t slot_size(const JsAppSettingsNode& node) {
    switch (node.type) {
    case JsAppSettingsNodeTypeBool: return round_up(sizeof(bool));
    case JsAppSettingsNodeTypeInt:
    case JsAppSettingsNodeTypeEnum: return round_up(sizeof(int32_t));
    case JsAppSettingsNodeTypeString: return round_up(node.data.string_data.max_length + 1);
    case JsAppSettingsNodeTypeColor: return round_up(sizeof(Color));
    case JsAppSettingsNodeTypeTime: return round_up(sizeof(JsAppSettingsTimeValue));
    case JsAppSettingsNodeTypeGeo: return round_up(sizeof(JsAppSettingsGeoValue));
    case JsAppSettingsNodeTypeGroup: {
        size_t size = 0;
        const JsAppSettingsGroupData& group = node.data.group_data;
        for (uint32_t i = 0; i < group.nodes_count; ++i) size += slot_size(group.nodes[i]);
        return size;
    }
    case JsAppSettingsNodeTypesCount: break;
    }
    daxo_crash();
}

// The provider's checks and codecs, which find the schema node through the setting's context.

template <typename Value>
bool is_valid(const SettingProviderSetting* setting, Value value) {
    return js_app_settings_validate_value(context_of(setting).node, &value);
}

bool is_text_valid(const SettingProviderSetting* setting, const char* value) {
    return js_app_settings_validate_value(context_of(setting).node, value);
}

bool is_slot_valid(const SettingProviderSetting* setting, const void* value) {
    return js_app_settings_validate_value(context_of(setting).node, value);
}

bool serialize_color(const SettingProviderSetting*, const void* value, DaxoString* text) {
    js_app_settings_color_format(static_cast<const Color*>(value), text);
    return true;
}

bool deserialize_color(const SettingProviderSetting*, const char* text, void* value) {
    return js_app_settings_color_parse(text, static_cast<Color*>(value));
}

bool serialize_time(const SettingProviderSetting* setting, const void* value, DaxoString* text) {
    if (!is_slot_valid(setting, value)) return false;
    js_app_settings_time_format(static_cast<const JsAppSettingsTimeValue*>(value), text);
    return true;
}

bool deserialize_time(const SettingProviderSetting*, const char* text, void* value) {
    return js_app_settings_time_parse(text, static_cast<JsAppSettingsTimeValue*>(value));
}

bool serialize_geo(const SettingProviderSetting*, const void* value, cJSON* object) {
    const auto* geo = static_cast<const JsAppSettingsGeoValue*>(value);
    if (!js_app_settings_is_geo_valid(geo)) return false;
    cJSON_AddStringToObject(object, "mode", js_app_settings_geo_mode_format(geo->mode));
    cJSON_AddStringToObject(object, "name", geo->name);
    if (geo->mode == JsAppSettingsGeoModeFixed) {
        cJSON_AddNumberToObject(object, "lat", geo->latitude);
        cJSON_AddNumberToObject(object, "lon", geo->longitude);
    }
    return true;
}

bool deserialize_geo(const SettingProviderSetting*, const cJSON* item, void* value) {
    if (!cJSON_IsObject(item)) return false;
    const cJSON* mode = cJSON_GetObjectItemCaseSensitive(item, "mode");
    const cJSON* name = cJSON_GetObjectItemCaseSensitive(item, "name");
    const cJSON* lat = cJSON_GetObjectItemCaseSensitive(item, "lat");
    const cJSON* lon = cJSON_GetObjectItemCaseSensitive(item, "lon");
    JsAppSettingsGeoValue geo{};
    if (!cJSON_IsString(mode) || !js_app_settings_geo_mode_parse(mode->valuestring, &geo.mode)) {
        return false;
    }
    if (!cJSON_IsString(name) || std::strlen(name->valuestring) > kJsAppSettingsGeoNameMax) {
        return false;
    }
    if ((lat && !cJSON_IsNumber(lat)) || (lon && !cJSON_IsNumber(lon))) return false;
    std::strcpy(geo.name, name->valuestring);
    geo.latitude = lat ? static_cast<float>(lat->valuedouble) : NAN;
    geo.longitude = lon ? static_cast<float>(lon->valuedouble) : NAN;
    if (!js_app_settings_is_geo_valid(&geo)) return false;
    std::memcpy(value, &geo, sizeof(geo));
    return true;
}

enum class SchemaRead { Ok, Missing, Invalid, Failure };

}  // namespace

struct JsAppSettingsStorage {
    ~JsAppSettingsStorage() {
        if (provider) setting_provider_free(provider);
        if (settings) js_app_settings_free(settings);
    }

    /// Builds the settings of one level, whose slots begin at `values`.
    const SettingProviderSetting* build_level(const JsAppSettingsNode* nodes, uint32_t count,
                                              uint8_t* values);
    SettingProviderInterface interface_of(const JsAppSettingsNode& node, uint8_t* value);

    JsAppSettings* settings = nullptr;
    SettingProvider* provider = nullptr;
    SettingProviderSetting root{};
    std::unique_ptr<uint8_t[]> values;

    // What the settings point to.
    std::vector<std::unique_ptr<SettingProviderSetting[]>> levels;
    std::vector<std::unique_ptr<SettingContext>> contexts;
    std::vector<std::unique_ptr<const char*[]>> enum_maps;
};

SettingProviderInterface JsAppSettingsStorage::interface_of(const JsAppSettingsNode& node,
                                                            uint8_t* value) {
    switch (node.type) {
    case JsAppSettingsNodeTypeBool:
        return SettingProviderBoolInterface{nullptr, node.data.bool_data.default_value};
    case JsAppSettingsNodeTypeInt:
        return SettingProviderIntInterface{is_valid<int>, node.data.int_data.default_value};
    case JsAppSettingsNodeTypeString:
        return SettingProviderStringInterface{is_text_valid, node.data.string_data.default_value,
                                              node.data.string_data.max_length + 1};
    case JsAppSettingsNodeTypeEnum: {
        const JsAppSettingsEnumData& data = node.data.enum_data;
        auto& map = enum_maps.emplace_back(new const char*[data.options_count]);
        for (uint32_t i = 0; i < data.options_count; ++i) map[i] = data.options[i].value;
        return SettingProviderEnumInterface{map.get(), static_cast<int>(data.options_count),
                                            sizeof(int32_t),
                                            static_cast<uint32_t>(data.default_index)};
    }
    case JsAppSettingsNodeTypeColor:
        return SettingProviderCustomInterface{nullptr,
                                              serialize_color,
                                              deserialize_color,
                                              nullptr,
                                              &node.data.color_data.default_value,
                                              sizeof(Color)};
    case JsAppSettingsNodeTypeTime:
        return SettingProviderCustomInterface{is_slot_valid,
                                              serialize_time,
                                              deserialize_time,
                                              nullptr,
                                              &node.data.time_data.default_value,
                                              sizeof(JsAppSettingsTimeValue)};
    case JsAppSettingsNodeTypeGeo:
        return SettingProviderRawInterface{is_slot_valid, serialize_geo, deserialize_geo,
                                           &node.data.geo_data.default_value,
                                           sizeof(JsAppSettingsGeoValue)};
    case JsAppSettingsNodeTypeGroup: {
        const JsAppSettingsGroupData& group = node.data.group_data;
        return SettingProviderStructInterface{
            nullptr, build_level(group.nodes, group.nodes_count, value), group.nodes_count};
    }
    case JsAppSettingsNodeTypesCount: break;
    }
    daxo_crash();
}

const SettingProviderSetting* JsAppSettingsStorage::build_level(const JsAppSettingsNode* nodes,
                                                                uint32_t count, uint8_t* values) {
    // Raw pointers: a group below adds to both lists, which may then move their elements.
    SettingProviderSetting* level = levels.emplace_back(new SettingProviderSetting[count]).get();
    size_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* slot = values + offset;
        const SettingContext* context =
            contexts.emplace_back(new SettingContext{&nodes[i], slot}).get();
        SettingProviderInterface interface = interface_of(nodes[i], slot);
        level[i] = {nodes[i].id, std::move(interface), context, offset};
        offset += slot_size(nodes[i]);
    }
    return level;
}

namespace {

SchemaRead read_schema(Storage* storage, const char* app_id, JsAppSettings** settings) {
    const daxo::String path{daxo_string_alloc_printf(kSchemaPathFormat, app_id)};
    const OwnedFile file{storage};
    if (!storage_file_open(file, path.c_str(), FSAM_READ, FSOM_OPEN_EXISTING)) {
        if (storage_file_get_error(file) == FSE_NOT_EXIST) return SchemaRead::Missing;
        DAXO_LOG_E(kTag, "Failed to open schema file %s", path.c_str());
        return SchemaRead::Failure;
    }
    const uint64_t size = storage_file_size(file);
    if (size == 0) {
        DAXO_LOG_E(kTag, "Schema file %s is empty", path.c_str());
        return SchemaRead::Invalid;
    }
    if (size > kJsAppSettingsSchemaMaxSize) {
        DAXO_LOG_E(kTag, "Schema file %s is too big", path.c_str());
        return SchemaRead::Invalid;
    }
    const std::unique_ptr<char[]> data{new char[size]};
    if (storage_file_read(file, data.get(), size) != size) {
        DAXO_LOG_E(kTag, "Failed to read schema file %s", path.c_str());
        return SchemaRead::Failure;
    }
    *settings = js_app_settings_parse(data.get(), static_cast<uint32_t>(size));
    return *settings ? SchemaRead::Ok : SchemaRead::Invalid;
}

}  // namespace

JsAppSettingsStorage* js_app_settings_storage_alloc(const char* app_id,
                                                    JsAppSettingsStorageStatus* status) {
    daxo_check(app_id && status);
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    auto instance = std::make_unique<JsAppSettingsStorage>();
    switch (read_schema(storage, app_id, &instance->settings)) {
    case SchemaRead::Ok: break;
    case SchemaRead::Missing: *status = JsAppSettingsStorageStatusSchemaMissing; return nullptr;
    case SchemaRead::Invalid: *status = JsAppSettingsStorageStatusSchemaInvalid; return nullptr;
    case SchemaRead::Failure: *status = JsAppSettingsStorageStatusStorageFailure; return nullptr;
    }

    if (!storage_simply_mkpath(storage, kDataFolder)) {
        DAXO_LOG_W(kTag, "Failed to create data directory: \"%s\".", kDataFolder);
        *status = JsAppSettingsStorageStatusStorageFailure;
        return nullptr;
    }

    const JsAppSettings& settings = *instance->settings;
    size_t size = 0;
    for (uint32_t i = 0; i < settings.nodes_count; ++i) size += slot_size(settings.nodes[i]);
    instance->values.reset(new uint8_t[size]());
    instance->root = {
        nullptr,
        SettingProviderStructInterface{
            nullptr,
            instance->build_level(settings.nodes, settings.nodes_count, instance->values.get()),
            settings.nodes_count},
        nullptr, 0};

    const daxo::String values_path{daxo_string_alloc_printf(kValuesPathFormat, app_id)};
    instance->provider = setting_provider_alloc(values_path.c_str(), settings.version, nullptr, 0);
    *status = JsAppSettingsStorageStatusOk;
    return instance.release();
}

void js_app_settings_storage_free(JsAppSettingsStorage* storage) {
    daxo_check(storage);
    delete storage;
}

bool js_app_settings_storage_load(JsAppSettingsStorage* storage) {
    daxo_check(storage);
    return setting_provider_load(storage->provider, &storage->root, storage->values.get());
}

bool js_app_settings_storage_save(JsAppSettingsStorage* storage) {
    daxo_check(storage);
    return setting_provider_save(storage->provider, &storage->root, storage->values.get());
}

bool js_app_settings_storage_reset(JsAppSettingsStorage* storage) {
    daxo_check(storage);
    return setting_provider_reset(storage->provider, &storage->root, storage->values.get());
}

bool js_app_settings_storage_export(const JsAppSettingsStorage* storage, DaxoString* data) {
    daxo_check(storage && data);
    return setting_provider_save_document(storage->provider, &storage->root, storage->values.get(),
                                          data);
}

bool js_app_settings_storage_import(JsAppSettingsStorage* storage, const char* data, size_t size) {
    daxo_check(storage && data);
    return setting_provider_load_document(storage->provider, &storage->root, data, size,
                                          storage->values.get());
}

const SettingProviderSetting* js_app_settings_storage_get_root(
    const JsAppSettingsStorage* storage) {
    daxo_check(storage);
    return &storage->root;
}

const JsAppSettingsNode* js_app_settings_storage_get_node(const SettingProviderSetting* setting) {
    return context_of(setting).node;
}

void* js_app_settings_storage_get_value(const SettingProviderSetting* setting) {
    return context_of(setting).value;
}
