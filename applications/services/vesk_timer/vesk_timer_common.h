/// The values that the timer's profiles and snapshots share, their limits and their JSON forms.
///
/// Readers return false for a missing or mistyped key and for a number that its field cannot hold.
/// They log nothing, and what they wrote by then must not be used.
#pragma once

#include <cstddef>
#include <cstdint>

struct cJSON;

inline constexpr size_t kVeskThemeNameLength = 64;
inline constexpr size_t kVeskTimerCardIdLength = 36;
/// The deepest of the timer's documents: a snapshot's interval or app settings, in its body.
inline constexpr size_t kVeskTimerDocumentDepth = 3;

inline constexpr uint32_t kVeskTimerSimpleMaxMs = 24 * 3600 * 1000;
inline constexpr uint32_t kVeskTimerPhaseMinMs = 5 * 60 * 1000;
inline constexpr uint32_t kVeskTimerPhaseMaxMs = 8 * 3600 * 1000;
inline constexpr uint32_t kVeskTimerCyclesMin = 2;
inline constexpr uint32_t kVeskTimerCyclesMax = 35;

enum VeskTimerState : uint8_t {
    VeskTimerStateIdle,
    VeskTimerStateWork,
    VeskTimerStateRest,
    VeskTimerStateMax,
};

enum VeskTimerMode : uint8_t {
    VeskTimerModeInfinite,  ///< Runs until it is ended.
    VeskTimerModeSimple,    ///< One countdown.
    VeskTimerModeInterval,  ///< Work and rest in turn; the first and the last phase are work.
    VeskTimerModeMax,       ///< No mode: the timer's after a not-started snapshot.
};

struct VeskTimerSimpleConfig {
    uint32_t total_time_ms;
};

struct VeskTimerIntervalConfig {
    uint32_t work_time_ms;
    uint32_t rest_time_ms;
    uint32_t cycles_count;      ///< The number of work phases.
    bool is_autostart_enabled;  ///< The next phase starts by itself.
};

struct VeskTimerConfig {
    VeskTimerMode mode;
    union {
        VeskTimerIntervalConfig interval;
        VeskTimerSimpleConfig simple;  ///< Its time is the same word as the interval's work time.
    };
};

/// How the app presents a run.
struct VeskAppConfig {
    char theme_name[kVeskThemeNameLength + 1];  ///< May be a peer's: check it before use in a path.
    bool is_smart_home_enabled;                 ///< The run drives the smart-home switch.
    bool is_show_work_only_enabled;
};

/// What menus and the log call the modes: `VeskTimerModeMax` texts.
const char* const* vesk_timer_get_mode_names();

/// Whether the first 36 characters are a UUID.
bool vesk_timer_common_is_valid_card_id(const char* card_id);
bool vesk_timer_common_is_valid_simple_config(const VeskTimerSimpleConfig* config);
bool vesk_timer_common_is_valid_interval_config(const VeskTimerIntervalConfig* config);

/// Adds "type". `VeskTimerModeMax` stops the system.
void vesk_timer_common_serialize_timer_mode(cJSON* object, VeskTimerMode mode);

// Each of these adds "type" and the fields of its mode.

void vesk_timer_common_serialize_infinite_config(cJSON* object);
void vesk_timer_common_serialize_simple_config(cJSON* object, const VeskTimerSimpleConfig* config);
void vesk_timer_common_serialize_interval_config(cJSON* object,
                                                 const VeskTimerIntervalConfig* config);

/// One of the three above; nothing when there is no mode.
void vesk_timer_common_serialize_config(cJSON* object, const VeskTimerConfig* config);

/// Adds the object "zelpora_settings".
void vesk_timer_common_serialize_app_config(cJSON* object, const VeskAppConfig* config);

// Each of these reads what its namesake added to `object`.

bool vesk_timer_common_deserialize_timer_mode(const cJSON* object, VeskTimerMode* mode);
bool vesk_timer_common_deserialize_simple_config(const cJSON* object,
                                                 VeskTimerSimpleConfig* config);
bool vesk_timer_common_deserialize_interval_config(const cJSON* object,
                                                   VeskTimerIntervalConfig* config);
bool vesk_timer_common_deserialize_config(const cJSON* object, VeskTimerConfig* config);
bool vesk_timer_common_deserialize_app_config(const cJSON* object, VeskAppConfig* config);
