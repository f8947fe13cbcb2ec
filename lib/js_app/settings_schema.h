/// An app's settings schema ("appmeta/settings.json"): a tree of typed fields with defaults and
/// limits, checked whole when parsed, and the text forms of colours, times and geolocation modes.
///
/// A schema with any fault is refused whole, with one Error line that names the field's path. The
/// tree is read-only once parsed; any thread. A null argument stops the system.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/toolbox/color.h"

struct DaxoString;

inline constexpr uint32_t kJsAppSettingsMaxGroupDepth = 4;
/// How deep a schema's text may nest: the root, its fields and a field; the fields of each group
/// and one of them; then an enumeration's options and one option.
inline constexpr size_t kJsAppSettingsSchemaDepth = 3 + 2 * kJsAppSettingsMaxGroupDepth + 2;
inline constexpr uint32_t kJsAppSettingsMaxEnumOptions = 32;
inline constexpr uint32_t kJsAppSettingsMaxStringLength = 255;
inline constexpr size_t kJsAppSettingsGeoNameMax = 128;

enum JsAppSettingsNodeType : uint8_t {
    JsAppSettingsNodeTypeBool,
    JsAppSettingsNodeTypeInt,
    JsAppSettingsNodeTypeString,
    JsAppSettingsNodeTypeEnum,
    JsAppSettingsNodeTypeColor,
    JsAppSettingsNodeTypeTime,
    JsAppSettingsNodeTypeGeo,
    JsAppSettingsNodeTypeGroup,
    JsAppSettingsNodeTypesCount,
};

struct JsAppSettingsTimeValue {
    struct {
        uint8_t hour;
        uint8_t minute;
        uint8_t second;
    } time;
    bool has_seconds;  ///< It was written with seconds, and is written back so.
};
static_assert(sizeof(JsAppSettingsTimeValue) == 4);

enum JsAppSettingsGeoMode : uint8_t {
    JsAppSettingsGeoModeAuto,
    JsAppSettingsGeoModeFixed,
    JsAppSettingsGeoModesCount,
};

struct JsAppSettingsGeoValue {
    JsAppSettingsGeoMode mode;
    char name[kJsAppSettingsGeoNameMax + 1];
    float latitude;  ///< NaN when unset, as both are in auto mode.
    float longitude;
};

struct JsAppSettingsNode;

struct JsAppSettingsBoolData {
    bool default_value;
};
struct JsAppSettingsIntData {
    int32_t default_value;
    int32_t min_value;
    int32_t max_value;
    uint32_t value_step;
};
struct JsAppSettingsStringData {
    char* default_value;
    uint32_t min_length;  ///< Bytes.
    uint32_t max_length;
    bool is_sensitive;
};
struct JsAppSettingsEnumOption {
    char* value;
    char* label;
};
struct JsAppSettingsEnumData {
    int32_t default_index;
    JsAppSettingsEnumOption* options;
    uint32_t options_count;
};
struct JsAppSettingsColorData {
    Color default_value;
};
struct JsAppSettingsTimeData {
    JsAppSettingsTimeValue default_value;
};
struct JsAppSettingsGeoData {
    JsAppSettingsGeoValue default_value;
};
struct JsAppSettingsGroupData {
    JsAppSettingsNode* nodes;
    uint32_t nodes_count;
};

struct JsAppSettingsNode {
    char* id;
    char* label;
    char* description;  ///< Null when absent.
    JsAppSettingsNodeType type;
    union {
        JsAppSettingsBoolData bool_data;
        JsAppSettingsIntData int_data;
        JsAppSettingsStringData string_data;
        JsAppSettingsEnumData enum_data;
        JsAppSettingsColorData color_data;
        JsAppSettingsTimeData time_data;
        JsAppSettingsGeoData geo_data;
        JsAppSettingsGroupData group_data;
    } data;
};

struct JsAppSettings {
    int version;
    JsAppSettingsNode* nodes;
    uint32_t nodes_count;
};

/// Null, after the log line, for a schema with any fault.
JsAppSettings* js_app_settings_parse(const char* data, uint32_t length);
void js_app_settings_free(JsAppSettings* settings);

/// A lower-case letter, then lower-case letters, digits and "_".
bool js_app_settings_is_id_valid(const char* id);

/// The type's value check; booleans, colours and groups always pass. The step is not checked.
bool js_app_settings_validate_value(const JsAppSettingsNode* node, const void* value);
bool js_app_settings_is_geo_valid(const JsAppSettingsGeoValue* value);

/// "#RRGGBB" (alpha 255) or "#RRGGBBAA", letters of either case.
bool js_app_settings_color_parse(const char* text, Color* color);
/// Upper-case digits, and the alpha only when it is not 255.
void js_app_settings_color_format(const Color* color, DaxoString* text);

/// "HH:MM" or "HH:MM:SS", two digits each.
bool js_app_settings_time_parse(const char* text, JsAppSettingsTimeValue* value);
void js_app_settings_time_format(const JsAppSettingsTimeValue* value, DaxoString* text);

bool js_app_settings_geo_mode_parse(const char* text, JsAppSettingsGeoMode* mode);
/// "unknown" for a value out of range.
const char* js_app_settings_geo_mode_format(JsAppSettingsGeoMode mode);
