/// The focus timer: runs the work and rest phases, keeps the two profiles, and holds both in step
/// with the files, the cloud, the smart-home switch and the status lights.
///
/// Any thread may call. The `get` calls wait for the service, which answers them even while it is
/// itself waiting for the focus app. All others copy their arguments and never wait; they are
/// carried out in order, and ignored where they do not fit the state. Subscribers run on the
/// service's thread, so they must not make `get` calls: they post to a `Mailbox`.
#pragma once

#include "applications/services/matter/matter.h"
#include "applications/services/vesk_timer/vesk_timer_profile.h"
#include "applications/services/vesk_timer/vesk_timer_snapshot.h"

struct DaxoPubSub;
struct VeskTimer;

inline constexpr char RECORD_VESK_TIMER[] = "vesk_timer";

/// A run that starts gives ModeChanged, StateChanged and Tick. One that is resumed by
/// `vesk_timer_start` or taken from a snapshot gives ModeChanged, Tick, StateChanged and Paused.
enum VeskTimerEventType : uint8_t {
    VeskTimerEventTypeTick,
    VeskTimerEventTypeModeChanged,
    VeskTimerEventTypeStateChanged,
    /// The next phase waits for `vesk_timer_start`, or the run is over (after StateChanged).
    VeskTimerEventTypeIntervalEnded,
    VeskTimerEventTypePaused,
    VeskTimerEventTypeProfileChanged,
    VeskTimerEventTypeSnapshotCreated,
};

/// The times of the current phase. They mean nothing in the infinite mode.
struct VeskTimerEventTick {
    uint32_t time_elapsed_s;
    uint32_t time_remaining_s;
};

struct VeskTimerEventModeChanged {
    VeskTimerMode mode;
};

struct VeskTimerEventStateChanged {
    VeskTimerState state;
};

struct VeskTimerEventIntervalEnded {
    bool is_forced;  ///< Skipped, not run out.
};

struct VeskTimerEventPaused {
    bool is_paused;
};

struct VeskTimerEventProfileChanged {
    VeskTimerProfileId profile_id;
    VeskTimerProfile profile;
};

struct VeskTimerEventSnapshotCreated {
    VeskTimerSnapshot snapshot;
};

struct VeskTimerEvent {
    VeskTimerEventType type;
    union {
        VeskTimerEventProfileChanged profile_changed;
        VeskTimerEventSnapshotCreated snapshot_created;
        VeskTimerEventTick tick;
        VeskTimerEventModeChanged mode_changed;
        VeskTimerEventStateChanged state_changed;
        VeskTimerEventIntervalEnded interval_ended;
        VeskTimerEventPaused paused;
    };
};

struct VeskTimerRunInfo {
    VeskTimerState state;
    VeskTimerConfig config;
    uint32_t current_interval_idx;  ///< Counts all phases from 0: even ones are work.
};

/// The part of a stored profile that the app's setup screens edit.
struct VeskTimerPreset {
    VeskAppConfig app_config;
    VeskTimerConfig timer_config;
    bool is_demo_mode_enabled;  ///< Counts down in big steps.
};

/// Carries `VeskTimerEvent`.
DaxoPubSub* vesk_timer_get_pubsub(const VeskTimer* timer);

// The run

/// Starts a run from that profile, or resumes the one there is.
void vesk_timer_start(VeskTimer* timer, VeskTimerProfileId profile_id);

void vesk_timer_stop(VeskTimer* timer);

/// Moves the counting phase's remaining time to the next multiple of the step, up or down, within
/// 5 minutes and 24 hours (8 in the interval mode). Adding to an infinite run makes it a countdown
/// of 5 minutes.
void vesk_timer_add_time(VeskTimer* timer, int32_t time_minutes);

/// Pauses or resumes.
void vesk_timer_toggle(VeskTimer* timer);

/// Ends the counting phase; the next one counts at once.
void vesk_timer_skip(VeskTimer* timer);

/// Records that a run which ended by itself is over, so that a restart does not replay it.
void vesk_timer_finalize(VeskTimer* timer);

void vesk_timer_get_run_info(VeskTimer* timer, VeskTimerRunInfo* info);

/// The last one taken or applied, which counting does not change.
void vesk_timer_get_snapshot(VeskTimer* timer, VeskTimerSnapshot* snapshot);

/// Offers a valid snapshot. One newer than the last known replaces the run, and brings the focus
/// app up or asks it to leave.
void vesk_timer_set_snapshot(VeskTimer* timer, const VeskTimerSnapshot* snapshot);

/// A report of where the smart-home switch stands. After the first one, which only records it, On
/// starts or resumes a run through the focus app, or skips a rest, and Off ends the run.
void vesk_timer_handle_matter(VeskTimer* timer, MatterSwitchState state);

// The profiles. A change does not reach a run that has begun.

void vesk_timer_get_profile(VeskTimer* timer, VeskTimerProfileId profile_id,
                            VeskTimerProfile* profile);

/// Offers a profile. It is stored if it is valid and newer than the stored one.
void vesk_timer_set_profile(VeskTimer* timer, VeskTimerProfileId profile_id,
                            const VeskTimerProfile* profile);

void vesk_timer_get_preset(VeskTimer* timer, VeskTimerProfileId profile_id,
                           VeskTimerPreset* preset);

/// Stores it and stamps the profile with the present time.
void vesk_timer_set_preset(VeskTimer* timer, VeskTimerProfileId profile_id,
                           const VeskTimerPreset* preset);
