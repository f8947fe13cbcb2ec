#include "applications/services/vesk_timer/vesk_timer_profile.h"

#include "applications/services/vesk_timer/json_fields.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/json.h"

using namespace vesk_timer;

namespace {

constexpr const char* kProfileNames[VeskTimerProfileIdMax] = {"vesk", "custom"};

bool read_optional_app_config(const cJSON* object, VeskAppConfig& config) {
    const cJSON* settings = cJSON_GetObjectItem(object, "zelpora_settings");
    config = {};
    return !settings || cJSON_IsNull(settings) ||
           vesk_timer_common_deserialize_app_config(object, &config);
}

}  // namespace

const char* vesk_timer_get_profile_name(VeskTimerProfileId id) {
    daxo_check(id < VeskTimerProfileIdMax);
    return kProfileNames[id];
}

bool vesk_timer_profile_is_valid(const VeskTimerProfile* profile) {
    daxo_check(profile);
    if (!vesk_timer_common_is_valid_card_id(profile->metadata.card_id)) return false;

    const VeskTimerConfig& config = profile->timer_config;
    switch (config.mode) {
    case VeskTimerModeInfinite: return true;
    case VeskTimerModeSimple: return vesk_timer_common_is_valid_simple_config(&config.simple);
    case VeskTimerModeInterval: return vesk_timer_common_is_valid_interval_config(&config.interval);
    default: return false;
    }
}

char* vesk_timer_profile_serialize(const VeskTimerProfile* profile) {
    daxo_check(profile);
    const JsonDocument document{cJSON_CreateObject()};
    cJSON_AddNumberToObject(document, "sort_order", profile->metadata.sort_order);
    cJSON_AddStringToObject(document, "title", profile->metadata.title);
    cJSON_AddStringToObject(document, "id", profile->metadata.card_id);
    vesk_timer_common_serialize_config(cJSON_AddObjectToObject(document, "timer_settings"),
                                       &profile->timer_config);
    vesk_timer_common_serialize_app_config(document, &profile->app_config);
    cJSON_AddNumberToObject(document, "profile_timestamp_ms", profile->timestamp_ms);
    return cJSON_PrintUnformatted(document);
}

bool vesk_timer_profile_deserialize(VeskTimerProfile* profile, const char* text, size_t length) {
    daxo_check(profile);
    const JsonDocument document = json_parse({text, length}, kVeskTimerDocumentDepth);
    return read_number(document, "sort_order", profile->metadata.sort_order) &&
           read_text(document, "title", profile->metadata.title) &&
           read_text(document, "id", profile->metadata.card_id) &&
           vesk_timer_common_deserialize_config(cJSON_GetObjectItem(document, "timer_settings"),
                                                &profile->timer_config) &&
           read_optional_app_config(document, profile->app_config) &&
           read_number(document, "profile_timestamp_ms", profile->timestamp_ms);
}
