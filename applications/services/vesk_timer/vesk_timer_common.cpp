#include "applications/services/vesk_timer/vesk_timer_common.h"

#include <string_view>

#include "applications/services/vesk_timer/json_fields.h"
#include "lib/daxo/daxo.h"

using namespace vesk_timer;

namespace {

constexpr const char* vesk_timer_mode_names[VeskTimerModeMax] = {"Off", "Simple", "Interval"};
constexpr const char* vesk_timer_common_mode_names[VeskTimerModeMax] = {"INFINITE", "SIMPLE",
                                                                        "INTERVAL"};

bool is_hex_digit(char c) {
    return std::string_view{"0123456789abcdefABCDEF"}.find(c) != std::string_view::npos;
}

bool is_valid_phase(uint32_t time_ms) {
    return time_ms >= kVeskTimerPhaseMinMs && time_ms <= kVeskTimerPhaseMaxMs;
}

}  // namespace

const char* const* vesk_timer_get_mode_names() {
    return vesk_timer_mode_names;
}

bool vesk_timer_common_is_valid_card_id(const char* card_id) {
    for (const char shape : std::string_view{"xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"}) {
        const char c = *card_id++;
        if (shape == '-' ? c != '-' : !is_hex_digit(c)) return false;
    }
    return true;
}

bool vesk_timer_common_is_valid_simple_config(const VeskTimerSimpleConfig* config) {
    return config->total_time_ms <= kVeskTimerSimpleMaxMs;
}

bool vesk_timer_common_is_valid_interval_config(const VeskTimerIntervalConfig* config) {
    return config->cycles_count >= kVeskTimerCyclesMin &&
           config->cycles_count <= kVeskTimerCyclesMax && is_valid_phase(config->work_time_ms) &&
           is_valid_phase(config->rest_time_ms);
}

void vesk_timer_common_serialize_timer_mode(cJSON* object, VeskTimerMode mode) {
    daxo_check(mode < VeskTimerModeMax);
    cJSON_AddStringToObject(object, "type", vesk_timer_common_mode_names[mode]);
}

void vesk_timer_common_serialize_infinite_config(cJSON* object) {
    vesk_timer_common_serialize_timer_mode(object, VeskTimerModeInfinite);
}

void vesk_timer_common_serialize_simple_config(cJSON* object, const VeskTimerSimpleConfig* config) {
    vesk_timer_common_serialize_timer_mode(object, VeskTimerModeSimple);
    cJSON_AddNumberToObject(object, "total_time_ms", config->total_time_ms);
}

void vesk_timer_common_serialize_interval_config(cJSON* object,
                                                 const VeskTimerIntervalConfig* config) {
    vesk_timer_common_serialize_timer_mode(object, VeskTimerModeInterval);
    cJSON_AddNumberToObject(object, "interval_work_ms", config->work_time_ms);
    cJSON_AddNumberToObject(object, "interval_rest_ms", config->rest_time_ms);
    cJSON_AddNumberToObject(object, "interval_work_cycles_count", config->cycles_count);
    cJSON_AddBoolToObject(object, "is_autostart_enabled", config->is_autostart_enabled);
}

void vesk_timer_common_serialize_config(cJSON* object, const VeskTimerConfig* config) {
    switch (config->mode) {
    case VeskTimerModeInfinite: return vesk_timer_common_serialize_infinite_config(object);
    case VeskTimerModeSimple:
        return vesk_timer_common_serialize_simple_config(object, &config->simple);
    case VeskTimerModeInterval:
        return vesk_timer_common_serialize_interval_config(object, &config->interval);
    case VeskTimerModeMax: return;
    }
    daxo_crash("Invalid VeskTimerMode value");
}

void vesk_timer_common_serialize_app_config(cJSON* object, const VeskAppConfig* config) {
    cJSON* settings = cJSON_AddObjectToObject(object, "zelpora_settings");
    cJSON_AddStringToObject(settings, "theme", config->theme_name);
    cJSON_AddBoolToObject(settings, "show_work_phase_only", config->is_show_work_only_enabled);
    cJSON_AddBoolToObject(settings, "trigger_smart_home", config->is_smart_home_enabled);
}

bool vesk_timer_common_deserialize_timer_mode(const cJSON* object, VeskTimerMode* mode) {
    const auto index = read_name(object, "type", vesk_timer_common_mode_names);
    if (index) *mode = static_cast<VeskTimerMode>(*index);
    return index.has_value();
}

bool vesk_timer_common_deserialize_simple_config(const cJSON* object,
                                                 VeskTimerSimpleConfig* config) {
    return read_number(object, "total_time_ms", config->total_time_ms);
}

bool vesk_timer_common_deserialize_interval_config(const cJSON* object,
                                                   VeskTimerIntervalConfig* config) {
    return read_number(object, "interval_work_ms", config->work_time_ms) &&
           read_number(object, "interval_rest_ms", config->rest_time_ms) &&
           read_number(object, "interval_work_cycles_count", config->cycles_count) &&
           read_bool(object, "is_autostart_enabled", config->is_autostart_enabled);
}

bool vesk_timer_common_deserialize_config(const cJSON* object, VeskTimerConfig* config) {
    *config = {};
    if (!vesk_timer_common_deserialize_timer_mode(object, &config->mode)) return false;
    switch (config->mode) {
    case VeskTimerModeSimple:
        return vesk_timer_common_deserialize_simple_config(object, &config->simple);
    case VeskTimerModeInterval:
        return vesk_timer_common_deserialize_interval_config(object, &config->interval);
    default: return true;
    }
}

bool vesk_timer_common_deserialize_app_config(const cJSON* object, VeskAppConfig* config) {
    const cJSON* settings = cJSON_GetObjectItem(object, "zelpora_settings");
    return read_text(settings, "theme", config->theme_name) &&
           read_bool(settings, "show_work_phase_only", config->is_show_work_only_enabled) &&
           read_bool(settings, "trigger_smart_home", config->is_smart_home_enabled);
}
