/// Counts those who need the displays and the light sensor awake; with nobody left, they sleep.
///
/// The count starts at 1, and the soft-off app gives up that first lock.
#pragma once

struct LowPower;

inline constexpr char RECORD_LOW_POWER[] = "low_power";

/// Both queue a request and return; any thread. When the service has had no room for a second, the
/// request is logged and dropped. An unlock without a lock changes nothing.
void low_power_lock(LowPower* instance);
void low_power_unlock(LowPower* instance);
