// The text forms of the schema's values, and their checks: the parser reads a default with them,
// the settings storage and the launcher's editor a value.

#include <cmath>
#include <cstring>

#include "lib/daxo/daxo.h"
#include "lib/js_app/settings_schema.h"

namespace {

constexpr const char* kGeoModeNames[JsAppSettingsGeoModesCount] = {"auto", "fixed"};

bool is_two_digits(const char* text, uint8_t limit, uint8_t* value) {
    if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
    *value = static_cast<uint8_t>((text[0] - '0') * 10 + (text[1] - '0'));
    return *value <= limit;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool js_app_settings_is_id_valid(const char* id) {
    if (!id || *id < 'a' || *id > 'z') return false;
    for (const char* c = id + 1; *c; ++c) {
        if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_')) return false;
    }
    return true;
}

bool js_app_settings_is_geo_valid(const JsAppSettingsGeoValue* value) {
    daxo_check(value);
    if (value->mode >= JsAppSettingsGeoModesCount || value->name[0] == '\0') return false;
    const bool has_lat = !std::isnan(value->latitude);
    const bool has_lon = !std::isnan(value->longitude);
    if (value->mode == JsAppSettingsGeoModeAuto) return !has_lat && !has_lon;
    return has_lat && has_lon && value->latitude >= -90 && value->latitude <= 90 &&
           value->longitude >= -180 && value->longitude <= 180;
}

bool js_app_settings_validate_value(const JsAppSettingsNode* node, const void* value) {
    daxo_check(node && value);
    switch (node->type) {
    case JsAppSettingsNodeTypeInt: {
        const int32_t v = *static_cast<const int32_t*>(value);
        return v >= node->data.int_data.min_value && v <= node->data.int_data.max_value;
    }
    case JsAppSettingsNodeTypeString: {
        const size_t length = std::strlen(static_cast<const char*>(value));
        return length >= node->data.string_data.min_length &&
               length <= node->data.string_data.max_length;
    }
    case JsAppSettingsNodeTypeEnum: {
        const int32_t index = *static_cast<const int32_t*>(value);
        return index >= 0 && index < static_cast<int32_t>(node->data.enum_data.options_count);
    }
    case JsAppSettingsNodeTypeTime: {
        const auto& time = static_cast<const JsAppSettingsTimeValue*>(value)->time;
        return time.hour <= 23 && time.minute <= 59 && time.second <= 59;
    }
    case JsAppSettingsNodeTypeGeo:
        return js_app_settings_is_geo_valid(static_cast<const JsAppSettingsGeoValue*>(value));
    default: return true;
    }
}

bool js_app_settings_color_parse(const char* text, Color* color) {
    daxo_check(text && color);
    const size_t length = std::strlen(text);
    if (text[0] != '#' || (length != 7 && length != 9)) return false;
    uint8_t bytes[4] = {0, 0, 0, 0xFF};
    for (size_t i = 0; i * 2 + 1 < length; ++i) {
        const int high = hex_digit(text[1 + i * 2]);
        const int low = hex_digit(text[2 + i * 2]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    *color = {.b = bytes[2], .g = bytes[1], .r = bytes[0], .a = bytes[3]};
    return true;
}

void js_app_settings_color_format(const Color* color, DaxoString* text) {
    daxo_check(color && text);
    if (color->a == 0xFF) {
        daxo_string_printf(text, "#%02X%02X%02X", color->r, color->g, color->b);
    } else {
        daxo_string_printf(text, "#%02X%02X%02X%02X", color->r, color->g, color->b, color->a);
    }
}

bool js_app_settings_time_parse(const char* text, JsAppSettingsTimeValue* value) {
    daxo_check(text && value);
    const size_t length = std::strlen(text);
    if (length != 5 && length != 8) return false;
    JsAppSettingsTimeValue parsed{};
    parsed.has_seconds = length == 8;
    if (!is_two_digits(text, 23, &parsed.time.hour) || text[2] != ':' ||
        !is_two_digits(text + 3, 59, &parsed.time.minute)) {
        return false;
    }
    if (parsed.has_seconds &&
        (text[5] != ':' || !is_two_digits(text + 6, 59, &parsed.time.second))) {
        return false;
    }
    *value = parsed;
    return true;
}

void js_app_settings_time_format(const JsAppSettingsTimeValue* value, DaxoString* text) {
    daxo_check(value && text);
    if (value->has_seconds) {
        daxo_string_printf(text, "%02hhu:%02hhu:%02hhu", value->time.hour, value->time.minute,
                           value->time.second);
    } else {
        daxo_string_printf(text, "%02hhu:%02hhu", value->time.hour, value->time.minute);
    }
}

bool js_app_settings_geo_mode_parse(const char* text, JsAppSettingsGeoMode* mode) {
    daxo_check(text && mode);
    for (uint8_t i = 0; i < JsAppSettingsGeoModesCount; ++i) {
        if (std::strcmp(text, kGeoModeNames[i]) == 0) {
            *mode = static_cast<JsAppSettingsGeoMode>(i);
            return true;
        }
    }
    return false;
}

const char* js_app_settings_geo_mode_format(JsAppSettingsGeoMode mode) {
    return mode < JsAppSettingsGeoModesCount ? kGeoModeNames[mode] : "unknown";
}
