#include "applications/services/vesk_timer/vesk_timer_snapshot.h"

#include <cstring>

#include "applications/services/vesk_timer/json_fields.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/json.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

using namespace vesk_timer;

namespace {

constexpr const char* snapshot_type_values[VeskTimerSnapshotTypeMax] = {"NOT_STARTED", "INFINITE",
                                                                        "SIMPLE", "INTERVAL"};

constexpr VeskAppConfig kDefaultAppConfig{
    .theme_name = "vesk", .is_smart_home_enabled = true, .is_show_work_only_enabled = false};

/// How far a peer's clock may be ahead of ours.
constexpr int64_t kMaxClockSkewMs = 60'000;

constexpr uint32_t kLastPhaseIndex = 2 * kVeskTimerCyclesMax - 2;

void write_interval(cJSON* body, const VeskTimerSnapshotInterval& interval) {
    cJSON_AddNumberToObject(body, "current_interval", interval.state.index);
    cJSON_AddNumberToObject(body, "current_interval_time_total_ms", interval.state.time_total_ms);
    cJSON_AddNumberToObject(body, "current_interval_time_left_ms", interval.state.time_left_ms);
    vesk_timer_common_serialize_interval_config(cJSON_AddObjectToObject(body, "interval_settings"),
                                                &interval.config);
}

bool read_common(const cJSON* body, VeskTimerSnapshotCommon& common) {
    const char* card_id = cJSON_GetStringValue(cJSON_GetObjectItem(body, "card_id"));
    if (!card_id || strlen(card_id) != kVeskTimerCardIdLength) return false;
    memcpy(common.card_id, card_id, sizeof(common.card_id));
    return read_bool(body, "is_paused", common.is_paused);
}

bool read_interval(const cJSON* body, VeskTimerSnapshotInterval& interval) {
    return read_number(body, "current_interval", interval.state.index) &&
           read_number(body, "current_interval_time_total_ms", interval.state.time_total_ms) &&
           read_number(body, "current_interval_time_left_ms", interval.state.time_left_ms) &&
           vesk_timer_common_deserialize_interval_config(
               cJSON_GetObjectItem(body, "interval_settings"), &interval.config);
}

bool read_run(const cJSON* body, VeskTimerSnapshot& snapshot) {
    switch (snapshot.type) {
    case VeskTimerSnapshotTypeInfinite: return read_common(body, snapshot.infinite.common);
    case VeskTimerSnapshotTypeSimple:
        return read_common(body, snapshot.simple.common) &&
               read_number(body, "time_left_ms", snapshot.simple.time_left_ms);
    case VeskTimerSnapshotTypeInterval:
        return read_common(body, snapshot.interval.common) &&
               read_interval(body, snapshot.interval);
    default: return true;
    }
}

}  // namespace

bool vesk_timer_snapshot_is_valid_timestamp(int64_t timestamp_ms) {
    return timestamp_ms <= daxo_hal_rtc_get_timestamp_ms() + kMaxClockSkewMs;
}

bool vesk_timer_snapshot_is_valid_interval_state(const VeskTimerIntervalState* state) {
    return state->index <= kLastPhaseIndex && state->time_left_ms <= state->time_total_ms &&
           state->time_left_ms <= kVeskTimerPhaseMaxMs;
}

bool vesk_timer_snapshot_is_valid(const VeskTimerSnapshot* snapshot) {
    daxo_check(snapshot);
    if (!vesk_timer_snapshot_is_valid_timestamp(snapshot->timestamp_ms)) return false;
    if (snapshot->type == VeskTimerSnapshotTypeNotStarted) return true;
    if (!vesk_timer_common_is_valid_card_id(snapshot->infinite.common.card_id)) return false;

    switch (snapshot->type) {
    case VeskTimerSnapshotTypeInfinite: return true;
    case VeskTimerSnapshotTypeSimple: return snapshot->simple.time_left_ms <= kVeskTimerSimpleMaxMs;
    case VeskTimerSnapshotTypeInterval:
        return vesk_timer_common_is_valid_interval_config(&snapshot->interval.config) &&
               vesk_timer_snapshot_is_valid_interval_state(&snapshot->interval.state);
    default: return false;
    }
}

bool vesk_timer_snapshot_serialize_raw(const VeskTimerSnapshot* snapshot, cJSON* object) {
    daxo_check(snapshot && snapshot->type < VeskTimerSnapshotTypeMax);
    cJSON* body = cJSON_AddObjectToObject(object, "snapshot");
    cJSON_AddStringToObject(body, "type", snapshot_type_values[snapshot->type]);
    if (snapshot->type != VeskTimerSnapshotTypeNotStarted) {
        cJSON_AddStringToObject(body, "card_id", snapshot->infinite.common.card_id);
        cJSON_AddBoolToObject(body, "is_paused", snapshot->infinite.common.is_paused);
    }
    if (snapshot->type == VeskTimerSnapshotTypeSimple) {
        cJSON_AddNumberToObject(body, "time_left_ms", snapshot->simple.time_left_ms);
    } else if (snapshot->type == VeskTimerSnapshotTypeInterval) {
        write_interval(body, snapshot->interval);
    }
    vesk_timer_common_serialize_app_config(body, &snapshot->app_config);
    cJSON_AddNumberToObject(object, "snapshot_timestamp_ms", snapshot->timestamp_ms);
    return true;
}

char* vesk_timer_snapshot_serialize(const VeskTimerSnapshot* snapshot) {
    const JsonDocument document{cJSON_CreateObject()};
    vesk_timer_snapshot_serialize_raw(snapshot, document);
    return cJSON_PrintUnformatted(document);
}

bool vesk_timer_snapshot_deserialize_raw(VeskTimerSnapshot* snapshot, const cJSON* object) {
    daxo_check(snapshot);
    const cJSON* body = cJSON_GetObjectItem(object, "snapshot");
    const auto type = read_name(body, "type", snapshot_type_values);
    if (!type) return false;

    *snapshot = {};
    snapshot->type = static_cast<VeskTimerSnapshotType>(*type);
    if (!read_run(body, *snapshot)) return false;
    if (!vesk_timer_common_deserialize_app_config(body, &snapshot->app_config)) {
        snapshot->app_config = kDefaultAppConfig;
    }
    return read_number(object, "snapshot_timestamp_ms", snapshot->timestamp_ms) &&
           vesk_timer_snapshot_is_valid(snapshot);
}

bool vesk_timer_snapshot_deserialize(VeskTimerSnapshot* snapshot, const char* text, size_t length) {
    return vesk_timer_snapshot_deserialize_raw(snapshot,
                                               json_parse({text, length}, kVeskTimerDocumentDepth));
}
