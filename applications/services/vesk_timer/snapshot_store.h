/// The last known snapshot, in memory, in its file and in the cloud. The newest one wins.
#pragma once

#include "applications/services/vesk_timer/cloud.h"
#include "applications/services/vesk_timer/engine.h"
#include "applications/services/vesk_timer/hold_off.h"
#include "applications/services/vesk_timer/inbox.h"

namespace vesk_timer {

class SnapshotStore {
public:
    /// Loads the file and offers its snapshot, so that a run goes on after a restart.
    SnapshotStore(DaxoEventLoop* loop, Engine& engine, Events& events, Cloud& cloud, Inbox& inbox);

    const VeskTimerSnapshot& last_known() const { return last_known_; }

    /// Takes one of the run as it is now.
    void capture();

    /// A newer one replaces the run. Waits for the focus app to show it.
    void offer(const VeskTimerSnapshot& snapshot);

private:
    void publish();

    Engine& engine_;
    Events& events_;
    Cloud& cloud_;
    Inbox& inbox_;
    VeskTimerSnapshot last_known_{};
    bool is_own_ = false;
    VeskTimerSavedState saved_{};
    HoldOff<1> hold_off_;
};

}  // namespace vesk_timer
