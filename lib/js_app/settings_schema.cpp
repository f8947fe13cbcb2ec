// The schema's parser: walks "appmeta/settings.json" once, checks every field with its path in
// the log, and builds the read-only tree; a fault anywhere refuses the whole schema.

#include "lib/js_app/settings_schema.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/json.h"

namespace {

constexpr char kTag[] = "JsAppSettings";
constexpr int kFormatVersion = 1;
constexpr uint32_t kDefaultMaxLength = 64;

constexpr const char* kTypeNames[JsAppSettingsNodeTypesCount] = {
    "boolean", "integer", "string", "enum", "color", "time", "geolocation", "group",
};

const char* json_type_name(const cJSON* item) {
    if (cJSON_IsBool(item)) return "boolean";
    if (cJSON_IsNumber(item)) return "number";
    if (cJSON_IsString(item)) return "string";
    if (cJSON_IsArray(item)) return "array";
    if (cJSON_IsObject(item)) return "object";
    if (cJSON_IsNull(item)) return "null";
    return "unknown";
}

char* copy_text(const char* text) {
    if (!text) return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

void free_nodes(JsAppSettingsNode* nodes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        JsAppSettingsNode& node = nodes[i];
        delete[] node.id;
        delete[] node.label;
        delete[] node.description;
        if (node.type == JsAppSettingsNodeTypeString) {
            delete[] node.data.string_data.default_value;
        } else if (node.type == JsAppSettingsNodeTypeEnum) {
            JsAppSettingsEnumData& data = node.data.enum_data;
            for (uint32_t o = 0; o < data.options_count; ++o) {
                delete[] data.options[o].value;
                delete[] data.options[o].label;
            }
            delete[] data.options;
        } else if (node.type == JsAppSettingsNodeTypeGroup) {
            free_nodes(node.data.group_data.nodes, node.data.group_data.nodes_count);
        }
    }
    delete[] nodes;
}

/// Walks one schema; the first fault ends it.
class Parser {
public:
    bool parse_level(const cJSON* fields, JsAppSettingsNode** nodes, uint32_t* count,
                     uint32_t depth);

private:
    bool parse_field(const cJSON* member, JsAppSettingsNode* node, uint32_t depth);
    bool parse_type(const cJSON* field, JsAppSettingsNode* node, uint32_t depth);
    bool parse_int(const cJSON* field, JsAppSettingsIntData* data);
    bool parse_string(const cJSON* field, JsAppSettingsStringData* data);
    bool parse_enum(const cJSON* field, JsAppSettingsEnumData* data);
    bool parse_geo(const cJSON* field, JsAppSettingsGeoData* data);

    /// The key's item; false, after the log line, when it is missing or has another JSON type.
    bool get(const cJSON* field, const char* key, bool (*is_type)(const cJSON*),
             const char* type_name, const cJSON** item, bool is_required = true);
    bool get_non_negative(const cJSON* field, const char* key, uint32_t* value);

    DAXO_PRINTF(2, 3) bool fail(const char* format, ...);

    std::vector<std::string> path_;
};

bool Parser::fail(const char* format, ...) {
    std::string path;
    for (const std::string& id : path_) path += (path.empty() ? "" : ".") + id;
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DAXO_LOG_E(kTag, "Field '%s': %s", path.c_str(), text);
    return false;
}

bool Parser::get(const cJSON* field, const char* key, bool (*is_type)(const cJSON*),
                 const char* type_name, const cJSON** item, bool is_required) {
    *item = cJSON_GetObjectItemCaseSensitive(field, key);
    if (!*item) return !is_required || fail("key '%s' is missing", key);
    if (is_type(*item)) return true;
    return fail("key '%s' has type %s (%s was expected)", key, json_type_name(*item), type_name);
}

bool is_json_bool(const cJSON* item) {
    return cJSON_IsBool(item);
}
bool is_json_number(const cJSON* item) {
    return cJSON_IsNumber(item);
}
bool is_json_string(const cJSON* item) {
    return cJSON_IsString(item);
}
bool is_json_array(const cJSON* item) {
    return cJSON_IsArray(item);
}
bool is_json_object(const cJSON* item) {
    return cJSON_IsObject(item);
}

bool Parser::get_non_negative(const cJSON* field, const char* key, uint32_t* value) {
    const cJSON* item;
    if (!get(field, key, is_json_number, "number", &item, false)) return false;
    if (!item) return true;
    if (item->valueint < 0) return fail("key '%s' must be a non-negative integer", key);
    *value = static_cast<uint32_t>(item->valueint);
    return true;
}

bool Parser::parse_level(const cJSON* fields, JsAppSettingsNode** nodes, uint32_t* count,
                         uint32_t depth) {
    const uint32_t size = static_cast<uint32_t>(cJSON_GetArraySize(fields));
    *nodes = new JsAppSettingsNode[size]();
    *count = 0;
    for (const cJSON* member = fields->child; member; member = member->next) {
        path_.emplace_back(member->string ? member->string : "");
        if (!js_app_settings_is_id_valid(member->string)) return fail("invalid id format");
        for (uint32_t i = 0; i < *count; ++i) {
            if (std::strcmp((*nodes)[i].id, member->string) == 0) {
                return fail("duplicate id on the same level");
            }
        }
        JsAppSettingsNode* node = &(*nodes)[*count];
        node->id = copy_text(member->string);
        // Counted before it is filled, so that a fault frees what it already holds.
        ++*count;
        if (!parse_field(member, node, depth)) return false;
        path_.pop_back();
    }
    return true;
}

bool Parser::parse_field(const cJSON* field, JsAppSettingsNode* node, uint32_t depth) {
    if (!cJSON_IsObject(field)) {
        return fail("key '%s' has type %s (%s was expected)", node->id, json_type_name(field),
                    "object");
    }
    const cJSON* label;
    const cJSON* description;
    const cJSON* type;
    if (!get(field, "label", is_json_string, "string", &label)) return false;
    if (!get(field, "description", is_json_string, "string", &description, false)) return false;
    if (!get(field, "type", is_json_string, "string", &type)) return false;
    node->label = copy_text(label->valuestring);
    node->description = description ? copy_text(description->valuestring) : nullptr;

    uint32_t index = 0;
    while (index < JsAppSettingsNodeTypesCount &&
           std::strcmp(kTypeNames[index], type->valuestring) != 0) {
        ++index;
    }
    if (index == JsAppSettingsNodeTypesCount) {
        // A bool node owns nothing, so the node stays safe to free.
        node->type = JsAppSettingsNodeTypeBool;
        return fail("unknown type '%s'", type->valuestring);
    }
    node->type = static_cast<JsAppSettingsNodeType>(index);
    return parse_type(field, node, depth);
}

bool Parser::parse_type(const cJSON* field, JsAppSettingsNode* node, uint32_t depth) {
    const cJSON* item;
    switch (node->type) {
    case JsAppSettingsNodeTypeBool:
        if (!get(field, "default", is_json_bool, "boolean", &item)) return false;
        node->data.bool_data.default_value = cJSON_IsTrue(item);
        return true;
    case JsAppSettingsNodeTypeInt: return parse_int(field, &node->data.int_data);
    case JsAppSettingsNodeTypeString: return parse_string(field, &node->data.string_data);
    case JsAppSettingsNodeTypeEnum: return parse_enum(field, &node->data.enum_data);
    case JsAppSettingsNodeTypeColor:
        if (!get(field, "default", is_json_string, "string", &item)) return false;
        if (js_app_settings_color_parse(item->valuestring, &node->data.color_data.default_value)) {
            return true;
        }
        return fail("default must be a '#RRGGBB' or '#RRGGBBAA' color");
    case JsAppSettingsNodeTypeTime:
        if (!get(field, "default", is_json_string, "string", &item)) return false;
        if (js_app_settings_time_parse(item->valuestring, &node->data.time_data.default_value)) {
            return true;
        }
        return fail("default must be a 'HH:MM' or 'HH:MM:SS' time");
    case JsAppSettingsNodeTypeGeo: return parse_geo(field, &node->data.geo_data);
    case JsAppSettingsNodeTypeGroup:
        if (!get(field, "fields", is_json_object, "object", &item)) return false;
        if (!item->child) return fail("group has no fields");
        if (depth >= kJsAppSettingsMaxGroupDepth) {
            return fail("maximum group nesting depth (%u) reached",
                        static_cast<unsigned>(kJsAppSettingsMaxGroupDepth));
        }
        return parse_level(item, &node->data.group_data.nodes, &node->data.group_data.nodes_count,
                           depth + 1);
    case JsAppSettingsNodeTypesCount: break;
    }
    daxo_crash();
}

bool Parser::parse_int(const cJSON* field, JsAppSettingsIntData* data) {
    const cJSON* value;
    const cJSON* min;
    const cJSON* max;
    const cJSON* step;
    if (!get(field, "default", is_json_number, "number", &value)) return false;
    if (!get(field, "min", is_json_number, "number", &min, false)) return false;
    if (!get(field, "max", is_json_number, "number", &max, false)) return false;
    if (!get(field, "step", is_json_number, "number", &step, false)) return false;
    data->default_value = value->valueint;
    data->min_value = min ? min->valueint : INT32_MIN;
    data->max_value = max ? max->valueint : INT32_MAX;
    if (step && step->valueint < 0) return fail("key '%s' must be a non-negative integer", "step");
    data->value_step = step ? static_cast<uint32_t>(step->valueint) : 1;
    if (data->min_value > data->max_value) return fail("'min' is greater than 'max'");
    if (data->value_step == 0) return fail("key 'step' must be a non-zero integer");
    if (data->default_value < data->min_value || data->default_value > data->max_value) {
        return fail("default is out of bounds");
    }
    return true;
}

bool Parser::parse_string(const cJSON* field, JsAppSettingsStringData* data) {
    const cJSON* value;
    const cJSON* sensitive;
    if (!get(field, "default", is_json_string, "string", &value)) return false;
    if (!get(field, "sensitive", is_json_bool, "boolean", &sensitive, false)) return false;
    data->is_sensitive = cJSON_IsTrue(sensitive);
    data->min_length = 0;
    data->max_length = kDefaultMaxLength;
    if (!get_non_negative(field, "min_length", &data->min_length)) return false;
    if (!get_non_negative(field, "max_length", &data->max_length)) return false;
    if (data->min_length > data->max_length)
        return fail("'min_length' is greater than 'max_length'");
    if (data->max_length > kJsAppSettingsMaxStringLength) {
        return fail("'max_length' is greater than %u",
                    static_cast<unsigned>(kJsAppSettingsMaxStringLength));
    }
    const size_t length = std::strlen(value->valuestring);
    if (length < data->min_length || length > data->max_length) {
        return fail("default length is out of bounds");
    }
    data->default_value = copy_text(value->valuestring);
    return true;
}

bool Parser::parse_enum(const cJSON* field, JsAppSettingsEnumData* data) {
    const cJSON* value;
    const cJSON* options;
    if (!get(field, "default", is_json_string, "string", &value)) return false;
    if (!get(field, "options", is_json_array, "array", &options)) return false;
    const int count = cJSON_GetArraySize(options);
    if (count < 1 || count > static_cast<int>(kJsAppSettingsMaxEnumOptions)) {
        return fail("key 'options' must contain between 1 and %u items",
                    static_cast<unsigned>(kJsAppSettingsMaxEnumOptions));
    }
    data->options = new JsAppSettingsEnumOption[count]();
    data->default_index = -1;
    for (const cJSON* option = options->child; option; option = option->next) {
        if (!cJSON_IsObject(option)) {
            return fail("key '%s' has type %s (%s was expected)", "options", json_type_name(option),
                        "object");
        }
        const cJSON* option_value;
        const cJSON* option_label;
        if (!get(option, "value", is_json_string, "string", &option_value)) return false;
        if (!get(option, "label", is_json_string, "string", &option_label)) return false;
        for (uint32_t i = 0; i < data->options_count; ++i) {
            if (std::strcmp(data->options[i].value, option_value->valuestring) == 0) {
                return fail("duplicate enum option value '%s'", option_value->valuestring);
            }
        }
        if (std::strcmp(option_value->valuestring, value->valuestring) == 0) {
            data->default_index = static_cast<int32_t>(data->options_count);
        }
        data->options[data->options_count++] = {copy_text(option_value->valuestring),
                                                copy_text(option_label->valuestring)};
    }
    if (data->default_index < 0) {
        return fail("default '%s' is not among the options", value->valuestring);
    }
    return true;
}

bool Parser::parse_geo(const cJSON* field, JsAppSettingsGeoData* data) {
    const cJSON* value;
    const cJSON* mode;
    const cJSON* name;
    const cJSON* lat;
    const cJSON* lon;
    if (!get(field, "default", is_json_object, "object", &value)) return false;
    if (!get(value, "mode", is_json_string, "string", &mode)) return false;
    if (!get(value, "name", is_json_string, "string", &name)) return false;
    if (!get(value, "lat", is_json_number, "number", &lat, false)) return false;
    if (!get(value, "lon", is_json_number, "number", &lon, false)) return false;
    JsAppSettingsGeoValue& geo = data->default_value;
    if (!js_app_settings_geo_mode_parse(mode->valuestring, &geo.mode)) {
        return fail("key 'mode' must be 'auto' or 'fixed', got '%s'", mode->valuestring);
    }
    const size_t length = std::strlen(name->valuestring);
    if (length < 1 || length > kJsAppSettingsGeoNameMax) {
        return fail("key 'name' must be between 1 and %u characters",
                    static_cast<unsigned>(kJsAppSettingsGeoNameMax));
    }
    std::memcpy(geo.name, name->valuestring, length + 1);
    geo.latitude = lat ? static_cast<float>(lat->valuedouble) : NAN;
    geo.longitude = lon ? static_cast<float>(lon->valuedouble) : NAN;
    if (!js_app_settings_is_geo_valid(&geo)) return fail("invalid default value");
    return true;
}

bool root_error(const char* text) {
    DAXO_LOG_E(kTag, "%s", text);
    return false;
}

bool parse_root(const cJSON* root, JsAppSettings* settings) {
    if (!cJSON_IsObject(root)) return root_error("Malformed JSON or root item is not an object");
    const cJSON* format = cJSON_GetObjectItemCaseSensitive(root, "format_version");
    if (!cJSON_IsNumber(format)) {
        return root_error("Root key 'format_version' is missing or is not a number");
    }
    if (format->valueint != kFormatVersion) {
        DAXO_LOG_E(kTag, "Unsupported format version: expected %u, got %d",
                   static_cast<unsigned>(kFormatVersion), format->valueint);
        return false;
    }
    const cJSON* version = cJSON_GetObjectItemCaseSensitive(root, "version");
    if (!cJSON_IsNumber(version)) {
        return root_error("Root key 'version' is missing or is not a number");
    }
    if (version->valueint < 1) return root_error("Root key 'version' must be a positive number");
    settings->version = version->valueint;
    const cJSON* fields = cJSON_GetObjectItemCaseSensitive(root, "fields");
    if (!cJSON_IsObject(fields)) {
        return root_error("Root key 'fields' is missing or is not an object");
    }
    if (!fields->child) return root_error("Root key 'fields' must not be empty");
    return Parser{}.parse_level(fields, &settings->nodes, &settings->nodes_count, 0);
}

}  // namespace

JsAppSettings* js_app_settings_parse(const char* data, uint32_t length) {
    daxo_check(data);
    const JsonDocument document = json_parse_deep({data, length}, kJsAppSettingsSchemaDepth);
    auto* settings = new JsAppSettings{};
    if (parse_root(document, settings)) return settings;
    js_app_settings_free(settings);
    return nullptr;
}

void js_app_settings_free(JsAppSettings* settings) {
    daxo_check(settings);
    if (settings->nodes) free_nodes(settings->nodes, settings->nodes_count);
    delete settings;
}
