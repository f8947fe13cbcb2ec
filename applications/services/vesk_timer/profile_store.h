/// The two profiles, in memory, in their files and in the cloud. The newest one wins.
#pragma once

#include "applications/services/vesk_timer/cloud.h"
#include "applications/services/vesk_timer/engine.h"
#include "applications/services/vesk_timer/hold_off.h"

namespace vesk_timer {

class ProfileStore {
public:
    /// Loads the files.
    ProfileStore(DaxoEventLoop* loop, Events& events, Cloud& cloud);

    const VeskTimerSettings& operator[](VeskTimerProfileId id) const { return settings_[id]; }

    /// Takes a valid profile if it is newer, and answers an older one with the stored one.
    void offer(VeskTimerProfileId id, const VeskTimerProfile& profile);

    void set_preset(VeskTimerProfileId id, const VeskTimerPreset& preset);

private:
    void commit(VeskTimerProfileId id);
    void publish(size_t index);

    Events& events_;
    Cloud& cloud_;
    VeskTimerSettings settings_[VeskTimerProfileIdMax]{};
    HoldOff<VeskTimerProfileIdMax> hold_off_;
};

}  // namespace vesk_timer
