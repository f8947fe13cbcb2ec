/// A snapshot: the whole state of a run at one instant, and the document in which it is stored and
/// leaves the device.
#pragma once

#include "applications/services/vesk_timer/vesk_timer_common.h"

enum VeskTimerSnapshotType : uint8_t {
    VeskTimerSnapshotTypeNotStarted,
    VeskTimerSnapshotTypeInfinite,
    VeskTimerSnapshotTypeSimple,
    VeskTimerSnapshotTypeInterval,
    VeskTimerSnapshotTypeMax,
};

struct VeskTimerIntervalState {
    uint32_t index;  ///< Counts all phases from 0: even ones are work, odd ones rest.
    uint32_t time_total_ms;
    uint32_t time_left_ms;
};

struct VeskTimerSnapshotCommon {
    char card_id[kVeskTimerCardIdLength + 1];  ///< Of the profile that runs.
    bool is_paused;
};

struct VeskTimerSnapshotInfinite {
    VeskTimerSnapshotCommon common;
};

struct VeskTimerSnapshotSimple {
    VeskTimerSnapshotCommon common;
    uint32_t time_left_ms;
};

struct VeskTimerSnapshotInterval {
    VeskTimerSnapshotCommon common;
    VeskTimerIntervalState state;
    VeskTimerIntervalConfig config;
};

struct VeskTimerSnapshot {
    VeskTimerSnapshotType type;
    /// Unused when not started. All three begin with `common`, so any of them serves to reach it.
    union {
        VeskTimerSnapshotInterval interval;
        VeskTimerSnapshotSimple simple;
        VeskTimerSnapshotInfinite infinite;
    };
    VeskAppConfig app_config;
    int64_t timestamp_ms;  ///< Unix time at which it was taken. The newest snapshot wins.
};

bool vesk_timer_snapshot_is_valid(const VeskTimerSnapshot* snapshot);

/// False when it lies more than a minute ahead of the clock.
bool vesk_timer_snapshot_is_valid_timestamp(int64_t timestamp_ms);

bool vesk_timer_snapshot_is_valid_interval_state(const VeskTimerIntervalState* state);

/// The caller releases the text with `free`.
char* vesk_timer_snapshot_serialize(const VeskTimerSnapshot* snapshot);

/// Adds the document's two keys to `object`. Always true.
bool vesk_timer_snapshot_serialize_raw(const VeskTimerSnapshot* snapshot, cJSON* object);

/// Reads and validates. A document without usable "zelpora_settings" gets the default ones.
bool vesk_timer_snapshot_deserialize(VeskTimerSnapshot* snapshot, const char* text, size_t length);
bool vesk_timer_snapshot_deserialize_raw(VeskTimerSnapshot* snapshot, const cJSON* object);
