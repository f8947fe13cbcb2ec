/// How each kind of update is filled from its source's value. Plain computations for any thread;
/// each returns a new update that the caller hands on or frees.
#pragma once

#include <span>
#include <string_view>

#include "applications/services/ble/ble.h"
#include "applications/services/brightness_control/brightness_control.h"
#include "applications/services/input/input.h"
#include "applications/services/matter/matter.h"
#include "applications/services/power/power.h"
#include "applications/services/state_publisher/screen_streamer.h"
#include "applications/services/state_publisher/state_update.h"
#include "applications/services/vesk_timer/vesk_timer.h"
#include "applications/services/wifi/wifi.h"
#include "applications/system/updater/updater.h"
#include "lib/datetime/time_zone.h"

KVZ_State_StateUpdate* update_device_name(std::string_view name);
KVZ_State_StateUpdate* update_power(const PowerInfo& info);
KVZ_State_StateUpdate* update_brightness(const BrightnessControlState& state);

/// `volume` from 0.0 to 1.0, sent in percent.
KVZ_State_StateUpdate* update_audio_volume(float volume);

KVZ_State_StateUpdate* update_wifi(const WifiInfo& info);
KVZ_State_StateUpdate* update_update_state(const UpdaterUpdateState& state);
KVZ_State_StateUpdate* update_update_check(const UpdaterCheckState& state,
                                           std::string_view version);

/// The zone's standard offset, and its abbreviation at `now_ms` of the RTC.
KVZ_State_StateUpdate* update_timezone(const TimeZone& zone, time_t now_ms);

KVZ_State_StateUpdate* update_matter(const MatterCommissionedFabrics& fabrics);
KVZ_State_StateUpdate* update_frame(GuiDisplayId display, const ScreenStreamerFrame& frame);

/// Null for what is not streamed: Short, Long and Repeat, a Release but of the three buttons, and
/// the keys that only the shell injects.
KVZ_State_StateUpdate* update_input(const InputEvent& event);

KVZ_State_StateUpdate* update_vesk_timer(const VeskTimerSnapshot& snapshot);
KVZ_State_StateUpdate* update_vesk_timer_profiles(
    std::span<const VeskTimerProfile, VeskTimerProfileIdMax> profiles);
KVZ_State_StateUpdate* update_ble(const BleState& state);
KVZ_State_StateUpdate* update_autoupdate(const UpdaterSettings& settings);
