/// The timer's three files. They lie in "/data", so these are for the service's thread. A write
/// that fails is logged by the settings provider; the next one carries the newer state.
#pragma once

#include "applications/services/vesk_timer/vesk_timer_profile.h"
#include "applications/services/vesk_timer/vesk_timer_snapshot.h"

struct VeskTimerSettings {
    VeskTimerProfile profile;
    bool is_demo_mode_enabled;  ///< Never leaves the device.
};

struct VeskTimerSavedState {
    VeskTimerSnapshot snapshot;
};

/// A file that no run could start from is replaced by that profile's defaults.
void vesk_timer_settings_load(VeskTimerSettings* settings, VeskTimerProfileId id);
void vesk_timer_settings_save(const VeskTimerSettings* settings, VeskTimerProfileId id);

/// Without a valid file: not started, at time 0.
void vesk_timer_saved_state_load(VeskTimerSavedState* state);
void vesk_timer_saved_state_save(const VeskTimerSavedState* state);
